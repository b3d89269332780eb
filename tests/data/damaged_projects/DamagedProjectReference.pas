{ Project entries with a bad value inside a key that its object reads itself,
  converted from object text by Free Pascal's ObjectTextToResource (the class
  library's own writer of object streams).

  Build and run in this folder:
    fpc -Mobjfpc -v0 DamagedProjectReference.pas && ./DamagedProjectReference
  It converts each <name>.txt below into <name>.bin:
    settings_empty     an envelope without keys: a settings entry that reads;
    tree_good          a tree of three items whose second one holds a colour,
                       a diagram component with a picture and a connection with
                       one bend point: the form the damaged ones break;
    tree_bad_color     a tree whose second item has a text where "Color" wants a
                       number or a colour name;
    tree_bad_binary    a diagram component whose picture key holds a number
                       where bytes belong;
    tree_bad_series    a connection whose stored bend points have a negative
                       count. }
program DamagedProjectReference;

uses
  Classes, SysUtils;

procedure Convert(const Name: string);
var
  T: TStringList;
  Txt, Bin: TMemoryStream;
begin
  T := TStringList.Create;
  Txt := TMemoryStream.Create;
  Bin := TMemoryStream.Create;
  try
    T.LoadFromFile(Name + '.txt');
    T.SaveToStream(Txt);
    Txt.Position := 0;
    ObjectTextToResource(Txt, Bin);
    Bin.SaveToFile(Name + '.bin');
  finally
    Bin.Free;
    Txt.Free;
    T.Free;
  end;
end;

begin
  Convert('settings_empty');
  Convert('tree_good');
  Convert('tree_bad_color');
  Convert('tree_bad_binary');
  Convert('tree_bad_series');
end.
