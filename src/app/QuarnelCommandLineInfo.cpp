/*
 * Turns the program's arguments into one of three outcomes. ParseCommandLine strips a leading "-"
 * or "/" and passes each argument to ParseParam. ParseParam accepts only the flag "configure" and
 * the four key=value forms, storing values through StoreKeyValue. Any other argument clears
 * isValid, which nothing sets back. GetOutcome then rejects an invalid or incomplete line, and
 * otherwise picks the configure run when the flag was seen and the wizard run when it was not.
 */
#include "app/QuarnelCommandLineInfo.h"

#include "text/Conversion.h"

namespace quarnel {
namespace {

// Case-insensitive (ASCII) test for `prefix` at the start of `text`.
bool HasPrefixIgnoringCase(const WideString& text, const char16_t* prefix) {
    // When the text is shorter than the prefix, the head is shorter too, so the comparison fails.
    const WideString head(text.substr(0, std::char_traits<char16_t>::length(prefix)));
    return head.Equals(prefix, false);
}

}  // namespace

void QuarnelCommandLineInfo::ParseParam(const char16_t* param, bool isFlag, bool /*isLast*/) {
    if (param == nullptr || *param == u'\0') {
        return;
    }
    const WideString text(param);
    if (isFlag) {
        if (!text.Equals(u"configure", false)) {
            isValid = false;
            return;
        }
        configure = true;
    } else if (!StoreKeyValue(text)) {
        isValid = false;
        return;
    }
    // Recomputed after every accepted argument, so the keys may come before or after the flag;
    // without the flag, keys are stored but never required, and an empty value such as
    // "productId=" leaves a configure run incomplete.
    isComplete = !configure || (!targetFile.IsEmpty() && !productId.IsEmpty() &&
                                !language.IsEmpty() && !platform.IsEmpty());
}

bool QuarnelCommandLineInfo::StoreKeyValue(const WideString& param) {
    struct Key {
        const char16_t* prefix;
        WideString QuarnelCommandLineInfo::*field;
    };
    static const Key kKeys[] = {
        {u"targetFile=", &QuarnelCommandLineInfo::targetFile},
        {u"productId=", &QuarnelCommandLineInfo::productId},
        {u"language=", &QuarnelCommandLineInfo::language},
        {u"platform=", &QuarnelCommandLineInfo::platform},
    };
    for (const Key& key : kKeys) {
        if (HasPrefixIgnoringCase(param, key.prefix)) {
            // A repeated key overwrites the earlier value, so the last one wins.
            WideString& value = this->*key.field;
            value = param.substr(std::char_traits<char16_t>::length(key.prefix));
            if (key.field == &QuarnelCommandLineInfo::targetFile) {
                value.Trim(u'"');
            }
            return true;
        }
    }
    return false;
}

QuarnelCommandLineInfo::Outcome QuarnelCommandLineInfo::GetOutcome() const {
    if (!isValid || !isComplete) {
        return Outcome::Rejected;
    }
    return configure ? Outcome::ConfigureRun : Outcome::WizardRun;
}

void ParseCommandLine(QuarnelCommandLineInfo& info, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        WideString argument = SystemBytesToWide(argv[i]);
        const bool isFlag = !argument.IsEmpty() && (argument[0] == u'-' || argument[0] == u'/');
        if (isFlag) {
            argument.erase(0, 1);
        }
        info.ParseParam(argument.c_str(), isFlag, i == argc - 1);
    }
}

}  // namespace quarnel
