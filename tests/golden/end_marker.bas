10 PRINT 1
20 . everything from here on is only copied
30 this is no BASIC at all: ??? #
40
   50 GOTO #NOWHERE
