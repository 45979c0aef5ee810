#pragma once

#include "wizard/QuarnelDlg.h"

namespace quarnel::testing {

// The wizard dialog started in a given language, counting the calls of its cancel handler; it can
// refuse to end, as the session does while the installer runs.
class TestDialog : public QuarnelDlg {
  public:
    explicit TestDialog(const char16_t* code) : code_(code) {}

    int cancels = 0;
    bool refuseCancel = false;

  protected:
    WideString LanguageCode() const override { return code_; }
    void OnCancel() override {
        ++cancels;
        if (!refuseCancel) {
            QuarnelDlg::OnCancel();
        }
    }

  private:
    WideString code_;
};

}  // namespace quarnel::testing
