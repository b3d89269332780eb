{ Converts the text form of an object stream into its binary resource form with Free
  Pascal's ObjectTextToResource: the independent writer of the unit-item tests.
  fpc -Mobjfpc TextToResource.pas && ./TextToResource item.txt item.bin }
program TextToResource;
uses Classes, SysUtils;
var
  I, O: TFileStream;
begin
  I := TFileStream.Create(ParamStr(1), fmOpenRead);
  O := TFileStream.Create(ParamStr(2), fmCreate);
  try
    ObjectTextToResource(I, O);
  finally
    O.Free;
    I.Free;
  end;
end.
