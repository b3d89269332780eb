{ Reference object stream of the small persistent types (time-zone rule, conversion
  table, binary blob), written with Free Pascal's TWriter from published properties
  of the same names, types and order.

  Build and run in this folder:
    fpc -Mdelphi PersistentTypesReference.pas && ./PersistentTypesReference
  It writes persistent_types.bin. }
program PersistentTypesReference;

{$mode delphi}{$H+}

uses
  Classes, SysUtils;

type
  TRefTZI = class(TPersistent)
  private
    FSM, FDM, FSW, FDW, FSD, FDD, FSH, FDH, FSMi, FDMi: Word;
    FSB, FDB, FB: LongInt;
  published
    property TZStandardDateMonth: Word read FSM write FSM;
    property TZDaylightDateMonth: Word read FDM write FDM;
    property TZStandardDateWeek: Word read FSW write FSW;
    property TZDaylightDateWeek: Word read FDW write FDW;
    property TZStandardDateDayOfWeek: Word read FSD write FSD;
    property TZDaylightDateDayOfWeek: Word read FDD write FDD;
    property TZStandardDateHour: Word read FSH write FSH;
    property TZDaylightDateHour: Word read FDH write FDH;
    property TZStandardDateMinute: Word read FSMi write FSMi;
    property TZDaylightDateMinute: Word read FDMi write FDMi;
    property TZStandardBias: LongInt read FSB write FSB;
    property TZDaylightBias: LongInt read FDB write FDB;
    property TZBias: LongInt read FB write FB;
  end;

  TRefConvItem = class(TCollectionItem)
  private
    FOut, FIn: Double;
  published
    property ConvOutput: Double read FOut write FOut;
    property ConvInput: Double read FIn write FIn;
  end;

  TRefConversion = class(TPersistent)
  private
    FTable: TCollection;
    procedure SetTable(Value: TCollection);
  public
    constructor Create;
    destructor Destroy; override;
  published
    property TableElements: TCollection read FTable write SetTable;
  end;

  TRefBinData = class(TPersistent)
  public
    Data: TMemoryStream;
    constructor Create;
    destructor Destroy; override;
    procedure WriteData(S: TStream);
    procedure DefineProperties(Filer: TFiler); override;
  end;

  TRefTypesOwner = class(TComponent)
  private
    FTZI: TRefTZI;
    FConv: TRefConversion;
    FBlob: TRefBinData;
    FEmptyBlob: TRefBinData;
    procedure SetTZI(Value: TRefTZI);
    procedure SetConv(Value: TRefConversion);
    procedure SetBlob(Value: TRefBinData);
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property TZI: TRefTZI read FTZI write SetTZI;
    property Conv: TRefConversion read FConv write SetConv;
    property Blob: TRefBinData read FBlob write SetBlob;
    property EmptyBlob: TRefBinData read FEmptyBlob write SetBlob;
  end;

constructor TRefConversion.Create;
begin
  FTable := TCollection.Create(TRefConvItem);
end;

destructor TRefConversion.Destroy;
begin
  FTable.Free;
  inherited Destroy;
end;

procedure TRefConversion.SetTable(Value: TCollection);
begin
  FTable.Assign(Value);
end;

constructor TRefBinData.Create;
begin
  Data := TMemoryStream.Create;
end;

destructor TRefBinData.Destroy;
begin
  Data.Free;
  inherited Destroy;
end;

procedure TRefBinData.WriteData(S: TStream);
begin
  Data.SaveToStream(S);
end;

procedure TRefBinData.DefineProperties(Filer: TFiler);
begin
  Filer.DefineBinaryProperty('TBinData', nil, WriteData, Data.Size > 0);
end;

constructor TRefTypesOwner.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FTZI := TRefTZI.Create;
  FConv := TRefConversion.Create;
  FBlob := TRefBinData.Create;
  FEmptyBlob := TRefBinData.Create;
end;

destructor TRefTypesOwner.Destroy;
begin
  FTZI.Free;
  FConv.Free;
  FBlob.Free;
  FEmptyBlob.Free;
  inherited Destroy;
end;

procedure TRefTypesOwner.SetTZI(Value: TRefTZI); begin end;
procedure TRefTypesOwner.SetConv(Value: TRefConversion); begin end;
procedure TRefTypesOwner.SetBlob(Value: TRefBinData); begin end;

var
  Owner: TRefTypesOwner;
  Item: TRefConvItem;
  S: TFileStream;
  Bytes: array[0..4] of Byte = (1, 2, 3, 250, 0);
begin
  Owner := TRefTypesOwner.Create(nil);
  Owner.Name := 'Owner';
  { Central European rule: daylight saving from the last Sunday of March 02:00 to
    the last Sunday of October 03:00; bias -60, daylight bias -60. }
  with Owner.TZI do
  begin
    TZStandardDateMonth := 10;
    TZDaylightDateMonth := 3;
    TZStandardDateWeek := 5;
    TZDaylightDateWeek := 5;
    TZStandardDateDayOfWeek := 0;
    TZDaylightDateDayOfWeek := 0;
    TZStandardDateHour := 3;
    TZDaylightDateHour := 2;
    TZStandardDateMinute := 0;
    TZDaylightDateMinute := 30;
    TZStandardBias := 0;
    TZDaylightBias := -60;
    TZBias := -300000;
  end;
  Item := TRefConvItem(Owner.Conv.TableElements.Add);
  Item.ConvInput := 0;
  Item.ConvOutput := 0;
  Item := TRefConvItem(Owner.Conv.TableElements.Add);
  Item.ConvInput := 3.5;
  Item.ConvOutput := 120.25;
  Item := TRefConvItem(Owner.Conv.TableElements.Add);
  Item.ConvInput := 25;
  Item.ConvOutput := -0.1;
  Owner.Blob.Data.WriteBuffer(Bytes, 5);

  S := TFileStream.Create('persistent_types.bin', fmCreate);
  try
    S.WriteComponent(Owner);
  finally
    S.Free;
  end;
  Owner.Free;
end.
