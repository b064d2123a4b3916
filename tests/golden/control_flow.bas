10 REM jumps, calls and conditions
20 #A I=I+1:GOSUB #S
30 IF I<10 GOTO #A
40 IF I>=10 GOTO ^
50 IF I=3 PRINT I:IF J\4 PRINT J
60 IF K GOTO #B
70 IF K PRINT K
80 GOTO #B:REM forward reference, patched when #B is defined
90 #S J=J+I:RETURN
100 #B RESTORE $D:X=READ:Y=READ
110 GOSUB &?:RUN
120 &? ASN:END
130 $D DATA 1,2
