/*
 * Hands the command line to runClient and returns its exit code.
 */
#include "app/client_start.h"

int main(int argc, char* argv[]) {
    return mirvalo::runClient(argc, argv);
}
