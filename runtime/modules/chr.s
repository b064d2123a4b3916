; chr: placeholder of the right length until the module is written
	.area _MODULE
	.db 0x00,0x00,0x00
