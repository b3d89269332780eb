{ Reference table of the run-time library's number formatting, produced with
  Free Pascal:  fpc -v0 NumFormatRef.pas && ./NumFormatRef > ../../platform/NumFormatRef.inc
  Each row: settings (0 = en-US, 1 = da-DK), function, format/arguments,
  the double's bits, the text. Values are Double variables, so the bits are
  exactly what the C++ side formats. }
program NumFormatRef;
{$mode objfpc}{$H+}
uses SysUtils;

var
  FS: array[0..1] of TFormatSettings;

function Bits(D: Double): string;
var Q: QWord absolute D;
begin
  Result := '0x' + IntToHex(Q, 16) + 'ull';
end;

function Esc(const S: string): string;
var I: Integer;
begin
  Result := '';
  for I := 1 to Length(S) do
    if (S[I] = '"') or (S[I] = '\') then Result := Result + '\' + S[I]
    else Result := Result + S[I];
end;

procedure Row(L: Integer; const Kind, Arg: string; D: Double; const Text: string);
begin
  WriteLn('{', L, ', "', Kind, '", u"', Esc(Arg), '", ', Bits(D), ', u"', Esc(Text), '"},');
end;

const
  Values: array[0..36] of Double = (
    0, 1, -1, 0.5, 1.5, 2.5, -2.5, 0.1, 0.125, 0.285, 1.005, 2.675, 1234.5678, -1234.5678,
    1234567.891, 0.0001, 0.00012345, 0.001, 1e-7, 123456789012345, 999999999999999,
    1e15, 1.5e20, -1.5e300, 2.5e-300, 1/3, 2/3, 100, 1e10, 0.1234567, 5.1, 12345.678,
    0.045, 99.995, 0.3559479688826655, 0.00001, -0.000012345);

  Pictures: array[0..21] of string = (
    '0', '0.00', '#,##0.00', '0.######', '#.##', '0.0;(0.0)', '0.0;-0.0;"zero"', '00000',
    '#,##0', '0.00E+00', '0.###E-0', '00.0E+000', '#', '"Value: "0.0', '''x''0.00''y''',
    '0.00%', '#,##0.0 "kWh"', '0.0000', '#,##0.######', '0.##########', '000.000', '.00');

  Formats: array[0..14] of string = (
    '%f', '%.0f', '%.3f', '%8.2f', '%-8.1f|', '%e', '%.3e', '%g', '%.4g', '%n', '%.0n', '%0.1n',
    '%m', '%.0m', '%.6f');

  Texts: array[0..17] of string = (
    '1.5', '1,5', ' 2.25 ', '-3', '+4.5', '1e3', '1.5E-2', '12', '.5', '1.', '1,000.5', '1.000,5',
    'abc', '', '1e', '2.5e+10', '-0.75', '1 5');

var
  L, I, J: Integer;
  D: Double;
begin
  FS[0] := DefaultFormatSettings;
  FS[0].DecimalSeparator := '.';
  FS[0].ThousandSeparator := ',';
  FS[0].CurrencyString := '$';
  FS[0].CurrencyFormat := 0;
  FS[0].NegCurrFormat := 0;
  FS[0].CurrencyDecimals := 2;
  FS[1] := FS[0];
  FS[1].DecimalSeparator := ',';
  FS[1].ThousandSeparator := '.';
  FS[1].CurrencyString := 'kr.';
  FS[1].CurrencyFormat := 2;
  FS[1].NegCurrFormat := 12;
  for L := 0 to 1 do
  begin
    for I := Low(Values) to High(Values) do
    begin
      D := Values[I];
      Row(L, 'FloatToStr', '', D, FloatToStr(D, FS[L]));
      Row(L, 'FloatToStrF', 'G,6,0', D, FloatToStrF(D, ffGeneral, 6, 0, FS[L]));
      Row(L, 'FloatToStrF', 'E,8,2', D, FloatToStrF(D, ffExponent, 8, 2, FS[L]));
      Row(L, 'FloatToStrF', 'F,15,2', D, FloatToStrF(D, ffFixed, 15, 2, FS[L]));
      Row(L, 'FloatToStrF', 'N,15,3', D, FloatToStrF(D, ffNumber, 15, 3, FS[L]));
      Row(L, 'FloatToStrF', 'C,15,2', D, FloatToStrF(D, ffCurrency, 15, 2, FS[L]));
      for J := Low(Pictures) to High(Pictures) do
        Row(L, 'FormatFloat', Pictures[J], D, FormatFloat(Pictures[J], D, FS[L]));
      for J := Low(Formats) to High(Formats) do
        Row(L, 'Format', Formats[J], D, Format(Formats[J], [D], FS[L]));
    end;
    for I := Low(Texts) to High(Texts) do
      if TryStrToFloat(Texts[I], D, FS[L]) then
        Row(L, 'StrToFloat', Texts[I], D, 'ok')
      else
        Row(L, 'StrToFloat', Texts[I], 0, 'fail');
  end;
end.
