{ Reference bytes of the object stream's value codec and of the stored forms of the
  dynamic vectors and matrices, written with Free Pascal's TWriter (the same tags
  and integer sizes as the original platform's binary object streams).

  Build and run in this folder:
    fpc -Mdelphi DynamicArraysReference.pas && ./DynamicArraysReference
  It writes filer_values.bin and one <case>.bin object stream per container case. }
program DynamicArraysReference;

{$mode delphi}{$H+}

uses
  Classes, SysUtils;

type
  TKind = (kVector, kMatrix, k3d);

  { Writes the payload of one container as the foundation's classes do and exposes
    it as a binary property named after the container's class. }
  TRefContainer = class(TPersistent)
  public
    ContName: string;
    Kind: TKind;
    Count, Rows, Cols, ElSize, D0, D1, D2: Integer;
    Data: TBytes;
    Values: array of Double;
    procedure StoreData(S: TStream);
    procedure DefineProperties(Filer: TFiler); override;
  end;

  TRefOwner = class(TComponent)
  private
    FCont: TRefContainer;
    procedure SetCont(Value: TRefContainer);
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property MHeatStorageLoss: TRefContainer read FCont write SetCont;
  end;

procedure TRefContainer.StoreData(S: TStream);
var
  W: TWriter;
  B: Byte;
  L, I: Integer;
  D: Double;
begin
  W := TWriter.Create(S, 4096);
  try
    W.WriteString(ContName);
    case Kind of
      kVector:
        begin
          W.WriteInteger(Count);
          W.WriteInteger(ElSize);
          W.WriteBoolean(True);
        end;
      kMatrix:
        begin
          W.WriteInteger(Rows);
          W.WriteInteger(Cols);
          W.WriteInteger(ElSize);
          W.WriteBoolean(True);
        end;
      k3d:
        begin
          W.WriteInteger(D0);
          W.WriteInteger(D1);
          W.WriteInteger(D2);
          for I := 0 to High(Values) do
          begin
            B := 21;  { vaDouble; Free Pascal's TValueType has no name for it }
            W.Write(B, 1);
            D := Values[I];
            W.Write(D, 8);
          end;
        end;
    end;
    if Kind <> k3d then
    begin
      B := Ord(vaBinary);
      W.Write(B, 1);
      L := Length(Data);
      W.Write(L, 4);
      if L > 0 then
        W.Write(Data[0], L);
    end;
  finally
    W.Free;
  end;
end;

procedure TRefContainer.DefineProperties(Filer: TFiler);
begin
  Filer.DefineBinaryProperty(ContName, nil, StoreData, True);
end;

constructor TRefOwner.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FCont := TRefContainer.Create;
end;

destructor TRefOwner.Destroy;
begin
  FCont.Free;
  inherited Destroy;
end;

procedure TRefOwner.SetCont(Value: TRefContainer);
begin
end;

{ ---- helpers filling the raw little-endian payload ---- }

var
  Owner: TRefOwner;
  C: TRefContainer;

procedure Reset(const AName: string; AKind: TKind; AElSize: Integer);
begin
  C.ContName := AName;
  C.Kind := AKind;
  C.ElSize := AElSize;
  SetLength(C.Data, 0);
  SetLength(C.Values, 0);
end;

procedure PutRaw(const Buf; Size: Integer);
var
  N: Integer;
begin
  N := Length(C.Data);
  SetLength(C.Data, N + Size);
  Move(Buf, C.Data[N], Size);
end;

procedure PutDouble(V: Double); begin PutRaw(V, 8); end;
procedure PutSingle(V: Single); begin PutRaw(V, 4); end;
procedure PutInt32(V: LongInt); begin PutRaw(V, 4); end;
procedure PutUInt32(V: LongWord); begin PutRaw(V, 4); end;
procedure PutWord(V: Word); begin PutRaw(V, 2); end;
procedure PutByte(V: Byte); begin PutRaw(V, 1); end;

procedure Save(const FileName: string);
var
  S: TFileStream;
begin
  S := TFileStream.Create(FileName, fmCreate);
  try
    S.WriteComponent(Owner);
  finally
    S.Free;
  end;
end;

procedure Vector(const AName: string; AElSize, ACount: Integer);
begin
  C.Count := ACount;
  Assert(Length(C.Data) = AElSize * ACount);
end;

procedure Matrix(ARows, ACols: Integer);
begin
  C.Rows := ARows;
  C.Cols := ACols;
  Assert(Length(C.Data) = C.ElSize * ARows * ACols);
end;

procedure WriteFilerValues;
var
  S: TFileStream;
  W: TWriter;
  Long: string;
  I: Integer;
  D: Double;
begin
  S := TFileStream.Create('filer_values.bin', fmCreate);
  W := TWriter.Create(S, 4096);
  try
    W.WriteInteger(0);
    W.WriteInteger(127);
    W.WriteInteger(-128);
    W.WriteInteger(128);
    W.WriteInteger(-129);
    W.WriteInteger(32767);
    W.WriteInteger(-32768);
    W.WriteInteger(32768);
    W.WriteInteger(-32769);
    W.WriteInteger(2147483647);
    W.WriteInteger(Int64(-2147483648));
    W.WriteInteger(Int64(2147483648));
    W.WriteInteger(Int64(-9223372036854775807) - 1);
    W.WriteBoolean(True);
    W.WriteBoolean(False);
    W.WriteString('');
    W.WriteString('TDoubleAr');
    Long := '';
    for I := 0 to 299 do
      Long := Long + Chr(Ord('a') + I mod 26);
    W.WriteString(Long);
    W.WriteWideString('Wide');
    { Through a Double, so the value is the double widened, not an extended constant. }
    D := 1.5;
    W.WriteFloat(D);
    D := 0.1;
    W.WriteFloat(D);
    D := -1E300;
    W.WriteFloat(D);
    D := 0.0;
    W.WriteFloat(D);
    W.WriteSingle(0.1);
    W.WriteCurrency(12.3456);
    W.WriteIdent('Kilowatt');
    W.WriteIdent('nil');
    W.WriteListBegin;
    W.WriteInteger(5);
    W.WriteListEnd;
  finally
    W.Free;
    S.Free;
  end;
end;

var
  I: Integer;
begin
  WriteFilerValues;

  Owner := TRefOwner.Create(nil);
  Owner.Name := 'Owner';
  C := Owner.MHeatStorageLoss;

  Reset('TDoubleAr', kVector, 8);
  PutDouble(0); PutDouble(1.5); PutDouble(-2.25); PutDouble(1E300); PutDouble(0.1);
  Vector('TDoubleAr', 8, 5);
  Save('TDoubleAr.bin');

  Reset('TDoubleAr', kVector, 8);
  for I := 0 to 299 do PutDouble(I * 0.5 - 7);
  Vector('TDoubleAr', 8, 300);
  Save('TDoubleAr300.bin');

  Reset('TSingleAr', kVector, 4);
  PutSingle(0.1); PutSingle(-3.5); PutSingle(0);
  Vector('TSingleAr', 4, 3);
  Save('TSingleAr.bin');

  Reset('TLongintAr', kVector, 4);
  PutInt32(0); PutInt32(-1); PutInt32(2147483647); PutInt32(-2147483647 - 1);
  Vector('TLongintAr', 4, 4);
  Save('TLongintAr.bin');

  Reset('TLongWordAr', kVector, 4);
  PutUInt32(0); PutUInt32(4294967295);
  Vector('TLongWordAr', 4, 2);
  Save('TLongWordAr.bin');

  Reset('TByteAr', kVector, 4);
  PutUInt32(1); PutUInt32(255); PutUInt32(0);
  Vector('TByteAr', 4, 3);
  Save('TByteAr.bin');

  Reset('TPointAr', kVector, 8);
  PutInt32(1); PutInt32(2); PutInt32(-3); PutInt32(2147483647);
  Vector('TPointAr', 8, 2);
  Save('TPointAr.bin');

  Reset('TByteMat', kMatrix, 1);
  for I := 0 to 5 do PutByte(I * 40);
  Matrix(2, 3);
  Save('TByteMat.bin');

  Reset('TByteMat', kMatrix, 1);
  for I := 0 to 39999 do PutByte(I mod 251);
  Matrix(1, 40000);
  Save('TByteMat40000.bin');

  Reset('TWordMat', kMatrix, 2);
  PutWord(0); PutWord(65535); PutWord(1); PutWord(256);
  Matrix(2, 2);
  Save('TWordMat.bin');

  Reset('TLongWordMat', kMatrix, 4);
  PutUInt32(7); PutUInt32(4000000000);
  Matrix(1, 2);
  Save('TLongWordMat.bin');

  Reset('TSingleMat', kMatrix, 4);
  PutSingle(0.25); PutSingle(-1); PutSingle(0); PutSingle(1E30);
  Matrix(2, 2);
  Save('TSingleMat.bin');

  Reset('TDoubleMat', kMatrix, 8);
  PutDouble(1); PutDouble(2); PutDouble(3); PutDouble(-4); PutDouble(0); PutDouble(0.1);
  Matrix(2, 3);
  Save('TDoubleMat.bin');

  Reset('TDouble3dMat', k3d, 0);
  C.D0 := 2; C.D1 := 1; C.D2 := 2;
  SetLength(C.Values, 4);
  C.Values[0] := 1; C.Values[1] := -0.5; C.Values[2] := 3.25; C.Values[3] := 0;
  Save('TDouble3dMat.bin');

  Reset('TDouble3dMat', k3d, 0);
  C.D0 := 0; C.D1 := 3; C.D2 := 4;
  Save('TDouble3dMatEmpty.bin');

  Owner.Free;
end.
