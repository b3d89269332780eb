{ Reference tables of the run-time library's date rules, produced with Free
  Pascal under fixed en-US-like and da-DK-like format settings.
  Rerun:  fpc -Mdelphi FpcDateReference.pas && ./FpcDateReference > FpcDateReference.inc }
program FpcDateReference;

{$mode delphi}{$H+}

uses SysUtils, DateUtils;

var
  EnUS, DaDK: TFormatSettings;

procedure SetUp;
var
  I: Integer;
const
  EnSM: array[1..12] of string = ('Jan','Feb','Mar','Apr','May','Jun','Jul','Aug','Sep','Oct','Nov','Dec');
  EnLM: array[1..12] of string = ('January','February','March','April','May','June','July','August','September','October','November','December');
  EnSD: array[1..7] of string = ('Sun','Mon','Tue','Wed','Thu','Fri','Sat');
  EnLD: array[1..7] of string = ('Sunday','Monday','Tuesday','Wednesday','Thursday','Friday','Saturday');
  DaSM: array[1..12] of string = ('jan','feb','mar','apr','maj','jun','jul','aug','sep','okt','nov','dec');
  DaLM: array[1..12] of string = ('januar','februar','marts','april','maj','juni','juli','august','september','oktober','november','december');
  DaSD: array[1..7] of string = ('sø','ma','ti','on','to','fr','lø');
  DaLD: array[1..7] of string = ('søndag','mandag','tirsdag','onsdag','torsdag','fredag','lørdag');
begin
  EnUS := DefaultFormatSettings;
  EnUS.DateSeparator := '/';
  EnUS.TimeSeparator := ':';
  EnUS.DecimalSeparator := '.';
  EnUS.ThousandSeparator := ',';
  EnUS.ShortDateFormat := 'M/d/yyyy';
  EnUS.LongDateFormat := 'dddd, MMMM d, yyyy';
  EnUS.TimeAMString := 'AM';
  EnUS.TimePMString := 'PM';
  EnUS.ShortTimeFormat := 'h:mm AMPM';
  EnUS.LongTimeFormat := 'h:mm:ss AMPM';
  EnUS.TwoDigitYearCenturyWindow := 50;
  DaDK := EnUS;
  DaDK.DateSeparator := '-';
  DaDK.DecimalSeparator := ',';
  DaDK.ThousandSeparator := '.';
  DaDK.ShortDateFormat := 'dd-MM-yyyy';
  DaDK.LongDateFormat := 'd. MMMM yyyy';
  DaDK.TimeAMString := '';
  DaDK.TimePMString := '';
  DaDK.ShortTimeFormat := 'hh:mm';
  DaDK.LongTimeFormat := 'hh:mm:ss';
  for I := 1 to 12 do
  begin
    EnUS.ShortMonthNames[I] := EnSM[I]; EnUS.LongMonthNames[I] := EnLM[I];
    DaDK.ShortMonthNames[I] := DaSM[I]; DaDK.LongMonthNames[I] := DaLM[I];
  end;
  for I := 1 to 7 do
  begin
    EnUS.ShortDayNames[I] := EnSD[I]; EnUS.LongDayNames[I] := EnLD[I];
    DaDK.ShortDayNames[I] := DaSD[I]; DaDK.LongDayNames[I] := DaLD[I];
  end;
end;

function Esc(const S: string): string;
var
  I: Integer;
begin
  Result := '"';
  for I := 1 to Length(S) do
    if (S[I] = '"') or (S[I] = '\') then
      Result := Result + '\' + S[I]
    else
      Result := Result + S[I];
  Result := Result + '"';
end;

type
  TFields = record Y, M, D, H, N, S, Z: Word; end;

const
  Moments: array[0..13] of TFields = (
    (Y: 2024; M: 2; D: 29; H: 13; N: 5; S: 9; Z: 7),
    (Y: 2024; M: 1; D: 1; H: 0; N: 0; S: 0; Z: 0),
    (Y: 2023; M: 12; D: 31; H: 23; N: 59; S: 59; Z: 999),
    (Y: 1899; M: 12; D: 30; H: 0; N: 0; S: 0; Z: 0),
    (Y: 1899; M: 12; D: 29; H: 6; N: 0; S: 0; Z: 0),
    (Y: 1850; M: 7; D: 14; H: 18; N: 30; S: 15; Z: 250),
    (Y: 1900; M: 3; D: 1; H: 12; N: 0; S: 0; Z: 0),
    (Y: 2025; M: 6; D: 15; H: 0; N: 0; S: 1; Z: 0),
    (Y: 2025; M: 6; D: 15; H: 12; N: 0; S: 0; Z: 0),
    (Y: 2025; M: 11; D: 9; H: 9; N: 7; S: 3; Z: 40),
    (Y: 2005; M: 10; D: 5; H: 0; N: 0; S: 0; Z: 1),
    (Y: 1; M: 1; D: 1; H: 0; N: 0; S: 0; Z: 0),
    (Y: 9999; M: 12; D: 31; H: 23; N: 59; S: 59; Z: 999),
    (Y: 2009; M: 8; D: 3; H: 22; N: 45; S: 0; Z: 0));

  Formats: array[0..63] of string = (
    'c', 'd', 'dd', 'ddd', 'dddd', 'ddddd', 'dddddd', 'm', 'mm', 'mmm', 'mmmm',
    'yy', 'yyyy', 'yyy', 'y', 'h', 'hh', 'n', 'nn', 's', 'ss', 'z', 'zzz', 't', 'tt',
    'am/pm', 'a/p', 'ampm', 'AM/PM', 'A/P', 'AMPM', 'h:mm', 'hh:mm:ss', 'h:mm am/pm', 'hh:mm AMPM',
    'h:nn a/p', 'yyyy-mm-dd hh:nn:ss.zzz', 'yyyy/mm/dd', 'd mmm yyyy', '"quoted" d', '''single'' d',
    'h "x" mm', 'hh d mm', 'M/d/yyyy h:mm', 'dd.mm.yyyy', 'yyyymmddhhnnss', 'hh:mm:ss a/p',
    'hmm', 'hhmm', 'h mm', 'zzzz', 'dddd d. mmmm yyyy', 'aaa', 'aaaa', 'hh:nn', 'c "end"', 'tt t',
    'mmmmm', 'ddddddd', 'h ampm h', 'MM', 'Mm', 'HH:MM', 'x/y:z');

function Fmt(const F: string; T: TDateTime; const FS: TFormatSettings): string;
begin
  try
    Result := FormatDateTime(F, T, FS);
  except
    on E: Exception do Result := '<error>';
  end;
end;

procedure FormatTable;
var
  I, J: Integer;
  T: TDateTime;
begin
  WriteLn('// FormatDateTime: {moment, format, en-US, da-DK}');
  WriteLn('#ifdef KX_FPC_FORMAT_ROW');
  for I := Low(Moments) to High(Moments) do
    with Moments[I] do
    begin
      T := EncodeDateTime(Y, M, D, H, N, S, Z);
      for J := Low(Formats) to High(Formats) do
        WriteLn(Format('KX_FPC_FORMAT_ROW(%d, %d, %d, %d, %d, %d, %d, %s, %s, %s)',
          [Y, M, D, H, N, S, Z, Esc(Formats[J]), Esc(Fmt(Formats[J], T, EnUS)),
           Esc(Fmt(Formats[J], T, DaDK))]));
      WriteLn(Format('KX_FPC_FORMAT_ROW(%d, %d, %d, %d, %d, %d, %d, %s, %s, %s)',
        [Y, M, D, H, N, S, Z, Esc('<DateTimeToStr>'), Esc(DateTimeToStr(T, EnUS)), Esc(DateTimeToStr(T, DaDK))]));
      WriteLn(Format('KX_FPC_FORMAT_ROW(%d, %d, %d, %d, %d, %d, %d, %s, %s, %s)',
        [Y, M, D, H, N, S, Z, Esc('<DateToStr>'), Esc(DateToStr(T, EnUS)), Esc(DateToStr(T, DaDK))]));
      WriteLn(Format('KX_FPC_FORMAT_ROW(%d, %d, %d, %d, %d, %d, %d, %s, %s, %s)',
        [Y, M, D, H, N, S, Z, Esc('<TimeToStr>'), Esc(TimeToStr(T, EnUS)), Esc(TimeToStr(T, DaDK))]));
    end;
  WriteLn('#endif');
end;

const
  Texts: array[0..39] of string = (
    '2/29/2024', '12/31/2023 23:59:59', '1/2/2020 10:00 PM', '1/2/2020 10:00PM', '1/2/2020 PM 10:00',
    '1/2/2020 12:00 AM', '1/2/2020 12:30:15', '1/2/2020 12:30:15.5', '1/2/2020 12:30:15.123',
    ' 1 / 2 / 2020 ', '2/30/2024', '13/1/2024', '1/2/99', '1/2/30', '29-02-2024', '29-02-2024 13:05',
    '29-02-2024 13.05', '2024-02-29', '1/2/2020 am 9:15', '31-12-2020 pm 1:00', '10:00', '10:00 PM', '10:00:61', '24:00',
    '0:00 AM', '12:00 PM', 'xyz', '', '1/2/2020 xyz', '1/2/2020 10:00 xyz', '1/2/2020 5',
    '1/2/2020 10', '1/2/2020T10:00', '1/2/2020  10:00', '01/02/2020 10:00:00', '1/2/2020 10:00:00 PM ', '1/2/12345',
    '31-12-1999 23:59', '1-1-0001', '1/1/1');

procedure Fields(Ok: Boolean; T: TDateTime; out S: string);
var
  Y, M, D, H, N, Sec, Z: Word;
begin
  if not Ok then
  begin
    S := 'false, 0, 0, 0, 0, 0, 0, 0';
    Exit;
  end;
  DecodeDateTime(T, Y, M, D, H, N, Sec, Z);
  S := Format('true, %d, %d, %d, %d, %d, %d, %d', [Y, M, D, H, N, Sec, Z]);
end;

procedure ParseTable;
var
  I: Integer;
  T: TDateTime;
  A, B, C, D, E, F: string;
begin
  WriteLn('// StrToDate, StrToTime, StrToDateTime: {text, en-US: ok y m d h n s z (3x), da-DK: (3x)}');
  WriteLn('#ifdef KX_FPC_PARSE_ROW');
  for I := Low(Texts) to High(Texts) do
  begin
    T := 0; Fields(TryStrToDate(Texts[I], T, EnUS), T, A);
    T := 0; Fields(TryStrToTime(Texts[I], T, EnUS), T, B);
    T := 0; Fields(TryStrToDateTime(Texts[I], T, EnUS), T, C);
    T := 0; Fields(TryStrToDate(Texts[I], T, DaDK), T, D);
    T := 0; Fields(TryStrToTime(Texts[I], T, DaDK), T, E);
    T := 0; Fields(TryStrToDateTime(Texts[I], T, DaDK), T, F);
    WriteLn(Format('KX_FPC_PARSE_ROW(%s, %s, %s, %s, %s, %s, %s)', [Esc(Texts[I]), A, B, C, D, E, F]));
  end;
  WriteLn('#endif');
end;

procedure IncMonthTable;
const
  Starts: array[0..5] of TFields = (
    (Y: 2024; M: 1; D: 31; H: 10; N: 30; S: 0; Z: 0),
    (Y: 2023; M: 3; D: 31; H: 0; N: 0; S: 0; Z: 0),
    (Y: 2024; M: 2; D: 29; H: 23; N: 59; S: 59; Z: 999),
    (Y: 2000; M: 12; D: 15; H: 6; N: 0; S: 0; Z: 0),
    (Y: 1899; M: 12; D: 29; H: 6; N: 0; S: 0; Z: 0),
    (Y: 1899; M: 1; D: 31; H: 18; N: 0; S: 0; Z: 0));
  Steps: array[0..10] of Integer = (0, 1, -1, 11, 12, 13, -12, -13, 25, -25, 1200);
var
  I, J: Integer;
  T, R: TDateTime;
  Y, M, D, H, N, S, Z: Word;
begin
  WriteLn('// IncMonth: {start, months, result}');
  WriteLn('#ifdef KX_FPC_INCMONTH_ROW');
  for I := Low(Starts) to High(Starts) do
    for J := Low(Steps) to High(Steps) do
    begin
      T := EncodeDateTime(Starts[I].Y, Starts[I].M, Starts[I].D, Starts[I].H, Starts[I].N, Starts[I].S, Starts[I].Z);
      R := IncMonth(T, Steps[J]);
      DecodeDateTime(R, Y, M, D, H, N, S, Z);
      WriteLn(Format('KX_FPC_INCMONTH_ROW(%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d)',
        [Starts[I].Y, Starts[I].M, Starts[I].D, Starts[I].H, Starts[I].N, Starts[I].S, Starts[I].Z,
         Steps[J], Y, M, D, H, N, S, Z]));
    end;
  WriteLn('#endif');
end;

procedure WeekTable;
var
  Y, M, D, WY: Word;
  W: Word;
  T: TDateTime;
begin
  WriteLn('// Weeks: {y, m, d, DayOfWeek, DayOfTheWeek, DayOfTheYear, WeekOfTheYear, week year}');
  WriteLn('#ifdef KX_FPC_WEEK_ROW');
  for Y := 1996 to 2040 do
    for M := 1 to 12 do
      for D := 1 to DaysInAMonth(Y, M) do
        if (D <= 4) or (D >= 28) or ((Y mod 7 = 0) and (D mod 9 = 0)) then
        begin
          if ((M <> 1) and (M <> 12)) and (D <> 1) and (D <> 29) then Continue;
          T := EncodeDate(Y, M, D);
          W := WeekOfTheYear(T, WY);
          WriteLn(Format('KX_FPC_WEEK_ROW(%d, %d, %d, %d, %d, %d, %d, %d)',
            [Y, M, D, DayOfWeek(T), DayOfTheWeek(T), DayOfTheYear(T), W, WY]));
        end;
  WriteLn('#endif');
  WriteLn('#ifdef KX_FPC_WEEKS_IN_YEAR_ROW');
  for Y := 1990 to 2060 do
    WriteLn(Format('KX_FPC_WEEKS_IN_YEAR_ROW(%d, %d)', [Y, WeeksInAYear(Y)]));
  WriteLn('#endif');
end;

procedure BetweenTable;
const
  Pairs: array[0..9, 0..1] of TFields = (
    ((Y: 2024; M: 1; D: 31; H: 0; N: 0; S: 0; Z: 0), (Y: 2024; M: 3; D: 1; H: 0; N: 0; S: 0; Z: 0)),
    ((Y: 2024; M: 1; D: 1; H: 0; N: 0; S: 0; Z: 0), (Y: 2025; M: 1; D: 1; H: 0; N: 0; S: 0; Z: 0)),
    ((Y: 2023; M: 1; D: 1; H: 0; N: 0; S: 0; Z: 0), (Y: 2024; M: 1; D: 1; H: 0; N: 0; S: 0; Z: 0)),
    ((Y: 2020; M: 5; D: 10; H: 10; N: 0; S: 0; Z: 0), (Y: 2020; M: 5; D: 11; H: 9; N: 59; S: 59; Z: 999)),
    ((Y: 2020; M: 5; D: 10; H: 10; N: 0; S: 0; Z: 0), (Y: 2020; M: 5; D: 11; H: 10; N: 0; S: 0; Z: 0)),
    ((Y: 2000; M: 2; D: 28; H: 12; N: 0; S: 0; Z: 0), (Y: 2030; M: 8; D: 1; H: 6; N: 30; S: 0; Z: 500)),
    ((Y: 1899; M: 12; D: 29; H: 6; N: 0; S: 0; Z: 0), (Y: 1899; M: 12; D: 30; H: 6; N: 0; S: 0; Z: 0)),
    ((Y: 1899; M: 12; D: 28; H: 18; N: 0; S: 0; Z: 0), (Y: 1900; M: 1; D: 2; H: 6; N: 0; S: 0; Z: 0)),
    ((Y: 2024; M: 3; D: 31; H: 0; N: 0; S: 0; Z: 0), (Y: 2024; M: 3; D: 31; H: 0; N: 0; S: 1; Z: 1)),
    ((Y: 2010; M: 1; D: 1; H: 0; N: 0; S: 0; Z: 0), (Y: 2010; M: 1; D: 31; H: 10; N: 30; S: 0; Z: 0)));
var
  I: Integer;
  A, B: TDateTime;
begin
  WriteLn('// Between: {a, b, years, months, weeks, days, hours, minutes, seconds, ms}');
  WriteLn('#ifdef KX_FPC_BETWEEN_ROW');
  for I := Low(Pairs) to High(Pairs) do
  begin
    with Pairs[I, 0] do A := EncodeDateTime(Y, M, D, H, N, S, Z);
    with Pairs[I, 1] do B := EncodeDateTime(Y, M, D, H, N, S, Z);
    WriteLn(Format('KX_FPC_BETWEEN_ROW(%d, %d, %d, %d, %d, %d, %d,  %d, %d, %d, %d, %d, %d, %d,  %d, %d, %d, %d, %d, %d, %d, %d)',
      [Pairs[I, 0].Y, Pairs[I, 0].M, Pairs[I, 0].D, Pairs[I, 0].H, Pairs[I, 0].N, Pairs[I, 0].S, Pairs[I, 0].Z,
       Pairs[I, 1].Y, Pairs[I, 1].M, Pairs[I, 1].D, Pairs[I, 1].H, Pairs[I, 1].N, Pairs[I, 1].S, Pairs[I, 1].Z,
       YearsBetween(B, A), MonthsBetween(B, A), WeeksBetween(B, A), DaysBetween(B, A), HoursBetween(B, A),
       MinutesBetween(B, A), SecondsBetween(B, A), MilliSecondsBetween(B, A)]));
  end;
  WriteLn('#endif');
end;

begin
  SetUp;
  WriteLn('// Generated by tests/data/dates/FpcDateReference.pas with Free Pascal ', {$I %FPCVERSION%}, '; do not edit.');
  FormatTable;
  ParseTable;
  IncMonthTable;
  WeekTable;
  BetweenTable;
end.
