{ Reads the monthly results of a storage from an object-stream resource file with Free
  Pascal's binary object reader: the independent reader of the storage tests.
  The key "ResultValues" holds an Integer n followed by n raw bytes: ten vectors, each
  its class name, count, element size, storable flag and the elements as one binary
  block. Every other key is skipped. Prints one line per vector: the class name, the
  count and each element's bits in hex.
  fpc -Mobjfpc ResultValuesReader.pas && ./ResultValuesReader item.bin }
program ResultValuesReader;

{$mode objfpc}{$H+}

uses
  Classes, SysUtils;

function ReadIntValue(R: TBinaryObjectReader): Int64;
var
  VT: TValueType;
begin
  VT := R.ReadValue;
  case VT of
    vaInt8: Result := R.ReadInt8;
    vaInt16: Result := R.ReadInt16;
    vaInt32: Result := R.ReadInt32;
    vaInt64: Result := R.ReadInt64;
  else
    raise Exception.CreateFmt('integer expected, value type %d', [Ord(VT)]);
  end;
end;

procedure PrintVectors(Block: TMemoryStream);
var
  R: TBinaryObjectReader;
  K, I, Count, ElSize, Len: Integer;
  VT: TValueType;
  Name: string;
  D: Double;
  Q: QWord absolute D;
  Line: string;
begin
  R := TBinaryObjectReader.Create(Block, 4096);
  try
    for K := 0 to 9 do
    begin
      VT := R.ReadValue;
      Name := R.ReadString(VT);
      Count := ReadIntValue(R);
      ElSize := ReadIntValue(R);
      if ElSize <> 8 then
        raise Exception.Create('element size');
      VT := R.ReadValue;
      if not (VT in [vaTrue, vaFalse]) then
        raise Exception.Create('storable flag');
      if R.ReadValue <> vaBinary then
        raise Exception.Create('binary block');
      R.Read(Len, 4);
      if Len <> Count * 8 then
        raise Exception.Create('block size');
      Line := Format('%s %d', [Name, Count]);
      for I := 1 to Count do
      begin
        R.Read(D, 8);
        Line := Line + ' ' + IntToHex(Q, 16);
      end;
      WriteLn(Line);
    end;
  finally
    R.Free;
  end;
end;

var
  F: TFileStream;
  R: TBinaryObjectReader;
  Flags: TFilerFlags;
  ChildPos: Integer;
  ClsName, ObjName, Prop: string;
  Size: Int64;
  Block: TMemoryStream;
begin
  F := TFileStream.Create(ParamStr(1), fmOpenRead);
  try
    F.ReadResHeader;
    R := TBinaryObjectReader.Create(F, 4096);
    try
      R.ReadSignature;
      R.BeginComponent(Flags, ChildPos, ClsName, ObjName);
      while R.NextValue <> vaNull do
      begin
        Prop := R.BeginProperty;
        if (Length(Prop) >= 12) and (Copy(Prop, Length(Prop) - 11, 12) = 'ResultValues') then
        begin
          Size := ReadIntValue(R);
          Block := TMemoryStream.Create;
          try
            Block.SetSize(Size);
            R.Read(Block.Memory^, Size);
            Block.Position := 0;
            PrintVectors(Block);
          finally
            Block.Free;
          end;
        end
        else
          R.SkipValue;
      end;
    finally
      R.Free;
    end;
  finally
    F.Free;
  end;
end.
