{ Prints an object-stream resource file as text with Free Pascal's
  ObjectResourceToText: the independent reader of the data-tree tests.
  fpc -Mobjfpc ResourceToText.pas && ./ResourceToText tree.bin }
program ResourceToText;
uses Classes, SysUtils;
var
  F: TFileStream;
  T: TStringStream;
begin
  F := TFileStream.Create(ParamStr(1), fmOpenRead);
  T := TStringStream.Create('');
  try
    ObjectResourceToText(F, T);
    Write(T.DataString);
  finally
    T.Free;
    F.Free;
  end;
end.
