/*
 * Passes the arguments to Startup::runProgram and returns its result as the exit code.
 */
#include "app/Startup.h"

int main(int argc, char *argv[])
{
    return velistra::app::Startup::runProgram(argc, argv);
}
