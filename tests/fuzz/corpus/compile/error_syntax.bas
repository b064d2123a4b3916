A=
