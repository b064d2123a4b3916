#include <iostream>

#include "driver/compile_driver.h"

int main(int argc, char** argv) { return tobz::run_tobz(argc, argv, std::cout, std::cerr); }
