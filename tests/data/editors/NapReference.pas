{ The non-availability periods files (".nap") with Free Pascal's component streaming:
  the object stream of one periods object (NonAvailPeriodsUsed, StartEndTimes as a
  matrix of doubles, RepeatPattern as a vector of integers) in an envelope, read with
  TReader and written with TWriter.

  Build: fpc -Mdelphi NapReference.pas
  ./NapReference read file.nap    prints "used <bool>" and one line "<start> <end> <pattern>"
                                  per period (the times as the exact doubles, %.17g)
  ./NapReference write file.nap   writes two periods: 15 Nov 2020 22:00 .. 15 Feb 2021
                                  06:00 yearly, and 1 Mar 2024 08:30 .. 3 Mar 2024 17:00 once }
program NapReference;

{$mode delphi}{$H+}

uses
  Classes, SysUtils;

type
  TRefMat = class(TPersistent)
  public
    Rows, Cols: Integer;
    Cells: array of Double;
    procedure LoadData(S: TStream);
    procedure StoreData(S: TStream);
    procedure DefineProperties(Filer: TFiler); override;
  end;

  TRefVec = class(TPersistent)
  public
    Values: array of LongInt;
    procedure LoadData(S: TStream);
    procedure StoreData(S: TStream);
    procedure DefineProperties(Filer: TFiler); override;
  end;

  TRefNap = class(TPersistent)
  private
    FUsed: Boolean;
    FTimes: TRefMat;
    FPattern: TRefVec;
    procedure SetTimes(Value: TRefMat);
    procedure SetPattern(Value: TRefVec);
  public
    constructor Create;
    destructor Destroy; override;
  published
    property NonAvailPeriodsUsed: Boolean read FUsed write FUsed;
    property StartEndTimes: TRefMat read FTimes write SetTimes;
    property RepeatPattern: TRefVec read FPattern write SetPattern;
  end;

  TEnvelope = class(TComponent)
  private
    FObj: TRefNap;
    procedure SetObj(Value: TRefNap);
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property Obj: TRefNap read FObj write SetObj;
  end;

procedure ReadBlock(R: TReader; var Buf; Size: Integer);
var
  L: LongInt;
begin
  if R.ReadValue <> vaBinary then
    raise EReadError.Create('binary block expected');
  R.Read(L, 4);
  if L <> Size then
    raise EReadError.Create('block size ' + IntToStr(L) + ', expected ' + IntToStr(Size));
  if Size > 0 then
    R.Read(Buf, Size);
end;

procedure WriteBlock(W: TWriter; const Buf; Size: Integer);
var
  B: Byte;
begin
  B := Ord(vaBinary);
  W.Write(B, 1);
  W.Write(Size, 4);
  if Size > 0 then
    W.Write(Buf, Size);
end;

procedure TRefMat.LoadData(S: TStream);
var
  R: TReader;
  ElSize: Integer;
begin
  R := TReader.Create(S, 4096);
  try
    if R.ReadString <> 'TDoubleMat' then
      raise EReadError.Create('TDoubleMat expected');
    Rows := R.ReadInteger;
    Cols := R.ReadInteger;
    ElSize := R.ReadInteger;
    if ElSize <> 8 then
      raise EReadError.Create('element size');
    R.ReadBoolean;
    SetLength(Cells, Rows * Cols);
    ReadBlock(R, Cells[0], Rows * Cols * 8);
  finally
    R.Free;
  end;
end;

procedure TRefMat.StoreData(S: TStream);
var
  W: TWriter;
begin
  W := TWriter.Create(S, 4096);
  try
    W.WriteString('TDoubleMat');
    W.WriteInteger(Rows);
    W.WriteInteger(Cols);
    W.WriteInteger(8);
    W.WriteBoolean(True);
    WriteBlock(W, Cells[0], Rows * Cols * 8);
  finally
    W.Free;
  end;
end;

procedure TRefMat.DefineProperties(Filer: TFiler);
begin
  Filer.DefineBinaryProperty('TDoubleMat', LoadData, StoreData, True);
end;

procedure TRefVec.LoadData(S: TStream);
var
  R: TReader;
  N, ElSize: Integer;
begin
  R := TReader.Create(S, 4096);
  try
    if R.ReadString <> 'TLongintAr' then
      raise EReadError.Create('TLongintAr expected');
    N := R.ReadInteger;
    ElSize := R.ReadInteger;
    if ElSize <> 4 then
      raise EReadError.Create('element size');
    R.ReadBoolean;
    SetLength(Values, N);
    ReadBlock(R, Values[0], N * 4);
  finally
    R.Free;
  end;
end;

procedure TRefVec.StoreData(S: TStream);
var
  W: TWriter;
begin
  W := TWriter.Create(S, 4096);
  try
    W.WriteString('TLongintAr');
    W.WriteInteger(Length(Values));
    W.WriteInteger(4);
    W.WriteBoolean(True);
    WriteBlock(W, Values[0], Length(Values) * 4);
  finally
    W.Free;
  end;
end;

procedure TRefVec.DefineProperties(Filer: TFiler);
begin
  Filer.DefineBinaryProperty('TLongintAr', LoadData, StoreData, True);
end;

constructor TRefNap.Create;
begin
  inherited Create;
  FTimes := TRefMat.Create;
  FPattern := TRefVec.Create;
end;

destructor TRefNap.Destroy;
begin
  FTimes.Free;
  FPattern.Free;
  inherited Destroy;
end;

procedure TRefNap.SetTimes(Value: TRefMat);
begin
end;

procedure TRefNap.SetPattern(Value: TRefVec);
begin
end;

constructor TEnvelope.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FObj := TRefNap.Create;
end;

destructor TEnvelope.Destroy;
begin
  FObj.Free;
  inherited Destroy;
end;

procedure TEnvelope.SetObj(Value: TRefNap);
begin
end;

var
  Env: TEnvelope;
  F: TFileStream;
  I: Integer;
begin
  Env := TEnvelope.Create(nil);
  try
    if ParamStr(1) = 'read' then
    begin
      F := TFileStream.Create(ParamStr(2), fmOpenRead);
      try
        F.ReadComponentRes(Env);
      finally
        F.Free;
      end;
      WriteLn('used ', BoolToStr(Env.Obj.NonAvailPeriodsUsed, 'true', 'false'));
      for I := 0 to Env.Obj.StartEndTimes.Rows - 1 do
        WriteLn(Format('%.17g %.17g %d', [Env.Obj.StartEndTimes.Cells[2 * I], Env.Obj.StartEndTimes.Cells[2 * I + 1],
          Env.Obj.RepeatPattern.Values[I]]));
    end
    else
    begin
      Env.Obj.NonAvailPeriodsUsed := True;
      Env.Obj.StartEndTimes.Rows := 2;
      Env.Obj.StartEndTimes.Cols := 2;
      SetLength(Env.Obj.StartEndTimes.Cells, 4);
      Env.Obj.StartEndTimes.Cells[0] := EncodeDate(2020, 11, 15) + EncodeTime(22, 0, 0, 0);
      Env.Obj.StartEndTimes.Cells[1] := EncodeDate(2021, 2, 15) + EncodeTime(6, 0, 0, 0);
      Env.Obj.StartEndTimes.Cells[2] := EncodeDate(2024, 3, 1) + EncodeTime(8, 30, 0, 0);
      Env.Obj.StartEndTimes.Cells[3] := EncodeDate(2024, 3, 3) + EncodeTime(17, 0, 0, 0);
      SetLength(Env.Obj.RepeatPattern.Values, 2);
      Env.Obj.RepeatPattern.Values[0] := 1;
      Env.Obj.RepeatPattern.Values[1] := 0;
      F := TFileStream.Create(ParamStr(2), fmCreate);
      try
        F.WriteComponentRes('TENVELOPE', Env);
      finally
        F.Free;
      end;
    end;
  finally
    Env.Free;
  end;
end.
