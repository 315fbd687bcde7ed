/*
 * Passes the arguments unchanged to run_main, whose result becomes the exit code.
 */
#include "finwhirl_app/duzevuvivovu.hpp"

int main(int argc, char** argv) { return finwhirl::app::run_main(argc, argv); }
