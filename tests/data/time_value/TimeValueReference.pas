{ Reference bytes of the stored form of time-value series, written with Free
  Pascal's TWriter (the same tags and integer sizes as the original platform's
  binary object streams): the class name, the page size 10000, the duplicates
  flag, and a list of (running index, time, value) with times and values as
  10-byte extended floats. The series is the binary property "TTimeValue" of an
  owner component's published property "Demand".

  Build and run in this folder:
    fpc -Mdelphi TimeValueReference.pas && ./TimeValueReference
  It writes one <case>.bin object stream per case. }
program TimeValueReference;

{$mode delphi}{$H+}

uses
  Classes, SysUtils, Math;

type
  TRefSeries = class(TPersistent)
  public
    Times, Values: array of Double;
    procedure StoreData(S: TStream);
    procedure DefineProperties(Filer: TFiler); override;
  end;

  TRefOwner = class(TComponent)
  private
    FSeries: TRefSeries;
    procedure SetSeries(Value: TRefSeries);
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property Demand: TRefSeries read FSeries write SetSeries;
  end;

procedure TRefSeries.StoreData(S: TStream);
var
  W: TWriter;
  I: Integer;
  E: Extended;
begin
  W := TWriter.Create(S, 4096);
  try
    W.WriteString('TTimeValue');
    W.WriteInteger(10000);
    W.WriteBoolean(False);
    W.WriteListBegin;
    for I := 0 to High(Times) do
    begin
      W.WriteInteger(I);
      E := Times[I];
      W.WriteFloat(E);
      E := Values[I];
      W.WriteFloat(E);
    end;
    W.WriteListEnd;
  finally
    W.Free;
  end;
end;

procedure TRefSeries.DefineProperties(Filer: TFiler);
begin
  Filer.DefineBinaryProperty('TTimeValue', nil, StoreData, Length(Times) > 0);
end;

constructor TRefOwner.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FSeries := TRefSeries.Create;
end;

destructor TRefOwner.Destroy;
begin
  FSeries.Free;
  inherited Destroy;
end;

procedure TRefOwner.SetSeries(Value: TRefSeries);
begin
end;

var
  Owner: TRefOwner;
  C: TRefSeries;

procedure Put(T, V: Double);
var
  N: Integer;
begin
  N := Length(C.Times);
  SetLength(C.Times, N + 1);
  SetLength(C.Values, N + 1);
  C.Times[N] := T;
  C.Values[N] := V;
end;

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

var
  I: Integer;
  D, Third, Big: Double;
begin
  { infinities flow, as in the program }
  SetExceptionMask([exInvalidOp, exDenormalized, exZeroDivide, exOverflow, exUnderflow, exPrecision]);
  Owner := TRefOwner.Create(nil);
  Owner.Name := 'Owner';
  C := Owner.Demand;

  { no points: no binary property at all }
  Save('Empty.bin');

  { one point: 1 January 2024 00:00, 5 }
  Put(45292, 5);
  Save('OnePoint.bin');

  { odd values; every time a quarter of a day }
  SetLength(C.Times, 0);
  SetLength(C.Values, 0);
  D := 0.1;
  Third := 1;
  Third := Third / 3;
  Big := 1E308;
  Big := Big * 10;
  Put(-1.25, 7);
  Put(45292, D);
  Put(45292.25, -1E300);
  Put(45292.5, Third);
  Put(45292.75, 0);
  Put(45293, Big);
  Save('OddValues.bin');

  { 200 points: running indexes cross the 1-byte integer tag }
  SetLength(C.Times, 0);
  SetLength(C.Values, 0);
  for I := 0 to 199 do
    Put(45292 + I * 0.25, I + 0.5);
  Save('Points200.bin');

  Owner.Free;
end.
