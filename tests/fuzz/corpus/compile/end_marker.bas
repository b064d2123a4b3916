!3E05C9
. the end
not compiled
