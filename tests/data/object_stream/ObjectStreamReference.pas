{ Reference object streams for the object-stream tests, written and read with Free
  Pascal's component streaming (TWriter, TReader, ObjectTextToResource).

  Build and run in this folder:
    fpc -Mdelphi ObjectStreamReference.pas && ./ObjectStreamReference
  It writes
    envelope.bin      an envelope whose Obj holds every kind of value, written with
                      WriteComponentRes from published properties of the same names,
                      types and order as the C++ test classes;
    from_text.bin     from_text.txt converted by ObjectTextToResource;
  and prints envelope.bin as text (ObjectResourceToText) to envelope.txt. }
program ObjectStreamReference;

{$mode delphi}{$H+}

uses
  Classes, SysUtils;

type
  TRefKind = (rkNone, rkBoiler, rkHeatPump);
  TRefFlag = (rfA, rfB, rfC);
  TRefFlags = set of TRefFlag;

  TRefPoint = class(TCollectionItem)
  private
    FX, FY: Double;
    FTag: Integer;
  published
    property X: Double read FX write FX;
    property Y: Double read FY write FY;
    property Tag: Integer read FTag write FTag default 0;
  end;

  TRefCurve = class(TPersistent)
  private
    FTitle: string;
    FPoints: TCollection;
  public
    constructor Create;
    destructor Destroy; override;
  published
    property Title: string read FTitle write FTitle;
    property Points: TCollection read FPoints write FPoints;
  end;

  TRefBase = class(TPersistent)
  private
    FShowAsTimeSeries: Boolean;
    FModifiedTime: Double;
    FDataName: string;
    FUniqueID: Cardinal;
    FSubDataType: Integer;
    FExpanded: Boolean;
    FDescription: string;
    FFlags: TRefFlags;
    FColorIndex: Integer;
    FColor: Integer;
    procedure ReadColor(Reader: TReader);
    procedure WriteColor(Writer: TWriter);
  protected
    procedure DefineProperties(Filer: TFiler); override;
  published
    property ShowAsTimeSeries: Boolean read FShowAsTimeSeries write FShowAsTimeSeries;
    property ModifiedTime: Double read FModifiedTime write FModifiedTime;
    property DataName: string read FDataName write FDataName;
    property UniqueID: Cardinal read FUniqueID write FUniqueID;
    property SubDataType: Integer read FSubDataType write FSubDataType default -1;
    property Expanded: Boolean read FExpanded write FExpanded;
    property Description: string read FDescription write FDescription;
    property MiscFlags: TRefFlags read FFlags write FFlags;
    property ColorIndex: Integer read FColorIndex write FColorIndex;
  end;

  TRefItem = class(TRefBase)
  private
    FKind: TRefKind;
    FPower: Double;
    FEmptyPower: Double;
    FBig: Int64;
    FSmall: SmallInt;
    FMid: Integer;
    FLines: TStrings;
    FNoLines: TStrings;
    FCurve: TRefCurve;
    FLong: string;
    FHidden: Integer;
    FBlob: TMemoryStream;
    procedure WriteBlob(S: TStream);
    procedure ReadBlob(S: TStream);
  protected
    procedure DefineProperties(Filer: TFiler); override;
  public
    constructor Create;
    destructor Destroy; override;
  published
    property Kind: TRefKind read FKind write FKind default rkBoiler;
    property Power: Double read FPower write FPower;
    property EmptyPower: Double read FEmptyPower write FEmptyPower;
    property Big: Int64 read FBig write FBig;
    property Small: SmallInt read FSmall write FSmall;
    property Mid: Integer read FMid write FMid;
    property Lines: TStrings read FLines write FLines;
    property NoLines: TStrings read FNoLines write FNoLines;
    property Curve: TRefCurve read FCurve write FCurve;
    property Long: string read FLong write FLong;
    property Hidden: Integer read FHidden write FHidden stored False;
  end;

  TEnvelope = class(TComponent)
  private
    FObj: TRefItem;
    FObj1: TRefItem;
  published
    property Obj: TRefItem read FObj write FObj;
    property Obj1: TRefItem read FObj1 write FObj1;
  end;

constructor TRefCurve.Create;
begin
  FPoints := TCollection.Create(TRefPoint);
end;

destructor TRefCurve.Destroy;
begin
  FPoints.Free;
  inherited Destroy;
end;

procedure TRefBase.ReadColor(Reader: TReader);
begin
  FColor := Reader.ReadInteger;
end;

procedure TRefBase.WriteColor(Writer: TWriter);
begin
  Writer.WriteInteger(FColor);
end;

procedure TRefBase.DefineProperties(Filer: TFiler);
begin
  inherited DefineProperties(Filer);
  Filer.DefineProperty('Color', ReadColor, WriteColor, True);
end;

constructor TRefItem.Create;
begin
  FLines := TStringList.Create;
  FNoLines := TStringList.Create;
  FCurve := TRefCurve.Create;
  FBlob := TMemoryStream.Create;
end;

destructor TRefItem.Destroy;
begin
  FLines.Free;
  FNoLines.Free;
  FCurve.Free;
  FBlob.Free;
  inherited Destroy;
end;

procedure TRefItem.WriteBlob(S: TStream);
begin
  FBlob.SaveToStream(S);
end;

procedure TRefItem.ReadBlob(S: TStream);
begin
  FBlob.LoadFromStream(S);
end;

procedure TRefItem.DefineProperties(Filer: TFiler);
begin
  inherited DefineProperties(Filer);
  Filer.DefineBinaryProperty('Blob', ReadBlob, WriteBlob, FBlob.Size > 0);
end;

procedure WriteFile(const Name: string; S: TStream);
var
  F: TFileStream;
begin
  F := TFileStream.Create(Name, fmCreate);
  try
    S.Position := 0;
    F.CopyFrom(S, S.Size);
  finally
    F.Free;
  end;
end;

var
  Env: TEnvelope;
  Item: TRefItem;
  P: TRefPoint;
  M, T: TMemoryStream;
  Txt: TStringList;
  Blob: array[0..3] of Byte = (0, 1, 254, 255);
begin
  Item := TRefItem.Create;
  Item.ShowAsTimeSeries := False;
  Item.ModifiedTime := 45000.25;
  Item.DataName := 'Boiler 1';
  Item.UniqueID := 123456789;
  Item.SubDataType := -1;
  Item.Expanded := True;
  Item.MiscFlags := [rfA, rfC];
  Item.ColorIndex := -1;
  Item.FColor := $00FF8040;
  Item.Kind := rkHeatPump;
  Item.Power := 1.5E6;
  Item.Big := Int64(1) shl 40;
  Item.Small := -300;
  Item.Mid := 100000;
  Item.Lines.Add('first line');
  Item.Lines.Add('');
  Item.Curve.Title := 'Part load';
  P := TRefPoint(Item.Curve.Points.Add);
  P.X := 0.25;
  P.Y := -3;
  P := TRefPoint(Item.Curve.Points.Add);
  P.X := 1;
  P.Tag := 7;
  Item.Long := StringOfChar('x', 300);
  Item.Hidden := 5;
  Item.FBlob.WriteBuffer(Blob, SizeOf(Blob));

  Env := TEnvelope.Create(nil);
  Env.Obj := Item;
  M := TMemoryStream.Create;
  M.WriteComponentRes(UpperCase(Env.ClassName), Env);
  WriteFile('envelope.bin', M);

  T := TMemoryStream.Create;
  M.Position := 0;
  ObjectResourceToText(M, T);
  WriteFile('envelope.txt', T);

  Txt := TStringList.Create;
  Txt.LoadFromFile('from_text.txt');
  M.Clear;
  T.Clear;
  Txt.SaveToStream(T);
  T.Position := 0;
  ObjectTextToResource(T, M);
  WriteFile('from_text.bin', M);
end.
