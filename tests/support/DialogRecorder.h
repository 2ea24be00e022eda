// Test support: while it lives, message boxes are recorded instead of shown, and each
// is answered with the default button.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/Dialogs.h"

namespace testing_support {

class DialogRecorder {
public:
    DialogRecorder() { m_previous = SetDialogService(std::make_unique<Service>(shown)); }
    ~DialogRecorder() { SetDialogService(std::move(m_previous)); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    std::vector<std::string> shown;

private:
    class Service : public TDialogService {
    public:
        explicit Service(std::vector<std::string>& shown) : m_shown(shown) {}
        int MessageBox(const std::string& text, const std::string&, unsigned) override {
            m_shown.push_back(text);
            return IDOK;
        }

    private:
        std::vector<std::string>& m_shown;
    };

    std::unique_ptr<TDialogService> m_previous;
};

}  // namespace testing_support
