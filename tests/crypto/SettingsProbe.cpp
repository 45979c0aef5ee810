// A stand-in for the shipped program while it does not exist in this build: linked like it, it
// uses the session cipher of the build settings, so it carries everything those compile in.
#include <cstdio>

#include "crypto/SessionCipher.h"
#include "settings/BuildSettings.h"

int main() {
    const quarnel::WideString wrapped = quarnel::SessionCipher::Instance().WrapSessionKey();
    std::printf("%zu %s\n", wrapped.size(),
                quarnel::SessionKeyMaterial[0] != 0 ? "material" : "none");
    return wrapped.empty() ? 1 : 0;
}
