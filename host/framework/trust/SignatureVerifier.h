// ISignatureVerifier of "module.tervo". A file is accepted only when it can be read and its
// SHA-256 is listed in "signature.pinnedSha256" of the configuration; every other file,
// and a null or empty path, is refused. On Windows an accepted file stays open without
// write or delete sharing until the process ends, so that the file checked is the file the
// caller loads next: it cannot be written, nor replaced by a rename, in between. On Linux,
// which cannot refuse a rename over an open file, the bytes are checked through one
// descriptor and the accepted file's device and inode are kept, for the host to compare
// with the files it finds loaded (export HixHostAcceptedFiles(pairs, capacity): device and
// inode pairs, answers how many there are). "signature.replaceAfterCheck" (a path; tests
// only) renames that file over an accepted one right after the check.
#pragma once

#include "framework/common/RofObject.h"

namespace hixfw {

class SignatureVerifier final : public RofObject<NSFRAMEWORK::ISignatureVerifier> {
public:
    SignatureVerifier() : RofObject(NSFRAMEWORK::IID_SignatureVerifier) {}

    // ISignatureVerifier
    int32_t HIX_ROF_CALL GetVerifierVersion() override { return 1; }
    bool HIX_ROF_CALL VerifyFile(const wchar_t* path) override;
};

}  // namespace hixfw
