/* What the two files of the stand-in library share. */
#ifndef FAKE_COMM_LIBRARY_H
#define FAKE_COMM_LIBRARY_H

#include <stdint.h>

/* The functions a prepared library exports: what the panel may look up, and the controls. */
#if defined(_WIN32)
#define FAKE_EXPORT __declspec(dllexport)
#else
#define FAKE_EXPORT __attribute__((visibility("default")))
#endif

/* Adds a call to the log that FakeComm_CallLog() returns; an index below 0 is left out. */
void Record(const char* call, long index);

#endif
