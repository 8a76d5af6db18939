#include "shell/platform/password_check.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>  // explicit_bzero
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace korvalun::shell {
namespace {

// Answers the modules' prompts: the password for a hidden prompt, nothing for messages.
int converse(int count, const struct pam_message** messages, struct pam_response** responses,
             void* data) noexcept {
    if (count <= 0 || count > PAM_MAX_NUM_MSG) {
        return PAM_CONV_ERR;
    }
    auto* answers = static_cast<pam_response*>(
        std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (answers == nullptr) {
        return PAM_BUF_ERR;
    }
    const auto* password = static_cast<const Secret*>(data);
    for (int i = 0; i < count; ++i) {
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) {
            answers[i].resp = strndup(password->c_str(), password->size());
            if (answers[i].resp == nullptr) {
                for (int j = 0; j < i; ++j) {
                    if (answers[j].resp != nullptr) {
                        explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
                        std::free(answers[j].resp);
                    }
                }
                std::free(answers);
                return PAM_BUF_ERR;
            }
        }
        // A prompt for anything else (a name, a one-time code) gets no answer: the unlock
        // asks only for the password.
    }
    *responses = answers;
    return PAM_SUCCESS;
}

}  // namespace

Secret::Secret(std::string_view text) : m_text(new char[text.size() + 1]), m_size(text.size()) {
    std::memcpy(m_text.get(), text.data(), text.size());
    m_text[text.size()] = '\0';
}

Secret::~Secret() {
    wipe();
}

void Secret::wipe() noexcept {
    if (m_text) {
        explicit_bzero(m_text.get(), m_size + 1);
    }
    m_size = 0;
}

bool check_password(const std::string& user, const Secret& password) {
    const pam_conv conversation{converse, const_cast<Secret*>(&password)};
    pam_handle_t* handle = nullptr;
    if (pam_start(pam_service, user.c_str(), &conversation, &handle) != PAM_SUCCESS) {
        return false;
    }
    const int result = pam_authenticate(handle, 0);
    pam_end(handle, result);
    return result == PAM_SUCCESS;
}

std::optional<std::string> login_name() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_name == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_name);
}

}  // namespace korvalun::shell
