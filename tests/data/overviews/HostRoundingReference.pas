{ Reference values of the overview host's rounded sizes, by the run-time library's
  own Round (halves to even). Build and run:
    fpc -O- -FEbuild/fpc tests/data/overviews/HostRoundingReference.pas &&
    build/fpc/HostRoundingReference > tests/data/overviews/HostRoundingReference.inc
  Writes two C++ tables: the room right of the host with its 95 % (Room / 20 * 19),
  and a host height with its half (Height / 2). }
program HostRoundingReference;
{$mode objfpc}

var
  i: Integer;
begin
  WriteLn('// Made by HostRoundingReference.pas (Free Pascal); do not edit.');
  WriteLn('static const int HostRoomReference[][2] = {');
  for i := -41 to 1299 do
    WriteLn('    {', i, ', ', Round(i / 20 * 19), '},');
  WriteLn('};');
  WriteLn('static const int HostHalfReference[][2] = {');
  for i := -5 to 1299 do
    WriteLn('    {', i, ', ', Round(i / 2), '},');
  WriteLn('};');
end.
