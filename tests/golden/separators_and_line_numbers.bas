10 A=1:B=2
A=1 B=2
  30 A=1 : : B=2
:A 1:B 2
7 GOTO ^
