#A
#A
