#include "Startup.h"

int main(int argc, char *argv[])
{
    return vellomar::runApplication(argc, argv);
}
