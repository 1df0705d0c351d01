/* A host program as a user of the installed library writes it: plain C, the public header,
 * one polling cycle and the meter count. */
#include <stdio.h>

#include "TavrinComm.h"

int main(void)
{
    if (UpdateData() != 1) {
        fprintf(stderr, "UpdateData failed\n");
        return 1;
    }
    printf("meters: %d\n", (int)GetNumDevicesConnected());
    return 0;
}
