// bcrypt.h: Wine's, declared with C linkage (as the SDK's is) and with the SDK's status test.
#pragma once
#ifdef __cplusplus
extern "C" {
#endif
#include_next <bcrypt.h>
#ifdef __cplusplus
}
#endif
#ifndef BCRYPT_SUCCESS
#define BCRYPT_SUCCESS(status) (((NTSTATUS)(status)) >= 0)
#endif
