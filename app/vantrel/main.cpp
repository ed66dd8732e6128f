// The database service manager `vantrel`: runs and supervises the site's PostgreSQL server.
#include "servicemanager/VantrelProgram.h"

int main(int argc, char **argv)
{
    return senvara::servicemanager::RunServiceManager(argc, argv);
}
