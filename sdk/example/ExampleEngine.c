/*
 * "Kestrum.dll" of the example host: a content engine that knows one document. The module
 * loads it from <program folder>\dlp\x86\ and asks GetSendCount with the MD5 digests of the
 * file's ranges; this engine refuses (0) content whose first-kilobyte digest is that of the
 * example's payroll text and clears (1) everything else.
 */
#include <string.h>

#include "hixsdk/HixFramework.h"

/* MD5 of "name,salary\nalice,91000\nbob,87000\n", lower case as the module sends it. */
static const char kKnownDocument[] = "a16f47faa5b7fed46aa9b46f6c2fa346";
static int32_t questions = 0;

HIX_EXTERN_C_BEGIN

HIX_DLL_EXPORT int32_t HIX_C_CALL GetSendCount(int32_t zero1, int32_t zero2, const char* digest1, int32_t length1,
                                               const char* digest2, int32_t length2, const char* digest3,
                                               int32_t length3) {
    (void)zero1;
    (void)zero2;
    (void)digest2;
    (void)length2;
    (void)digest3;
    (void)length3;
    ++questions;
    if (!digest1 || length1 != 32) return 0;
    return memcmp(digest1, kKnownDocument, 32) == 0 ? 0 : 1;
}

/* How often the module asked; read by the example host. */
HIX_DLL_EXPORT int32_t HIX_C_CALL ExampleQuestionCount(void) { return questions; }

HIX_EXTERN_C_END
