#include "shell/platform/password_check.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>  // explicit_bzero, which glibc declares in string.h
#include <vector>

#include "shell/platform/tasks.h"

namespace korvalun::shell {
namespace {

// Where PAM reads a service: the administrator's folder, then the one the system's packages
// fill.
constexpr const char* service_folders[] = {"/etc/pam.d", "/usr/lib/pam.d"};

// A module that is not there, cannot be loaded or fails in itself: no password will ever
// pass, and none should be counted as a guess.
bool broken(int result) {
    switch (result) {
        case PAM_MODULE_UNKNOWN:
        case PAM_SYMBOL_ERR:
        case PAM_SERVICE_ERR:
        case PAM_SYSTEM_ERR:
        case PAM_ABORT:
            return true;
        default:
            return false;
    }
}

struct Conversation {
    const Secret* password;
    const std::function<void(std::string)>* on_message;
};

void free_answers(pam_response* answers, int count) {
    for (int j = 0; j < count; ++j) {
        if (answers[j].resp != nullptr) {
            explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
            std::free(answers[j].resp);
        }
    }
    std::free(answers);
}

// Answers the modules' prompts: the password for a hidden prompt; their messages go to the
// cover, where the user sees what a module waits for.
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
    const auto* conversation = static_cast<const Conversation*>(data);
    for (int i = 0; i < count; ++i) {
        const int style = messages[i]->msg_style;
        if (style == PAM_PROMPT_ECHO_OFF) {
            const Secret& password = *conversation->password;
            answers[i].resp = strndup(password.c_str(), password.size());
            if (answers[i].resp == nullptr) {
                free_answers(answers, i);
                return PAM_BUF_ERR;
            }
        } else if ((style == PAM_TEXT_INFO || style == PAM_ERROR_MSG) &&
                   messages[i]->msg != nullptr) {
            try {
                tasks::post_to_main([on_message = *conversation->on_message,
                                     text = std::string(messages[i]->msg)] { on_message(text); });
            } catch (...) {
                // A message that cannot be shown is no reason to fail the check.
            }
        }
        // A prompt for anything else (a name, a one-time code) gets no answer: the unlock
        // asks only for the password.
    }
    *responses = answers;
    return PAM_SUCCESS;
}

SignInResult check(const SignInCheck& who, const Secret& password,
                   const std::function<void(std::string)>& on_message) {
    if (!pam_service_present(who.service)) {
        return SignInResult::not_set_up;
    }
    Conversation data{&password, &on_message};
    const pam_conv conversation{converse, &data};
    pam_handle_t* handle = nullptr;
    const int start = pam_start(who.service.c_str(), who.user.c_str(), &conversation, &handle);
    if (start != PAM_SUCCESS) {
        return sign_in_result(start, PAM_SUCCESS, PAM_SUCCESS);
    }
    const int authenticate = pam_authenticate(handle, 0);
    // A right password is not yet a way in: an account that is locked or has expired may not
    // sign in, here as at the login screen.
    const int account = authenticate == PAM_SUCCESS ? pam_acct_mgmt(handle, 0) : PAM_SUCCESS;
    pam_end(handle, authenticate != PAM_SUCCESS ? authenticate : account);
    return sign_in_result(start, authenticate, account);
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

SignInResult sign_in_result(int start, int authenticate, int account) {
    if (start != PAM_SUCCESS || broken(authenticate) ||
        (authenticate == PAM_SUCCESS && broken(account))) {
        return SignInResult::not_set_up;
    }
    switch (authenticate) {
        case PAM_SUCCESS:
            break;
        case PAM_AUTHINFO_UNAVAIL:
        case PAM_CRED_UNAVAIL:
        case PAM_CONV_ERR:
        case PAM_BUF_ERR:
            return SignInResult::unavailable;
        default:
            // PAM_AUTH_ERR, PAM_USER_UNKNOWN, PAM_MAXTRIES, PAM_CRED_INSUFFICIENT and
            // whatever else refuses: a wrong password, and the next one waits.
            return SignInResult::wrong_password;
    }
    switch (account) {
        case PAM_SUCCESS:
            return SignInResult::accepted;
        case PAM_NEW_AUTHTOK_REQD:
            return SignInResult::password_expired;
        case PAM_AUTHINFO_UNAVAIL:
        case PAM_BUF_ERR:
            return SignInResult::unavailable;
        default:
            // PAM_ACCT_EXPIRED, PAM_PERM_DENIED, and PAM_AUTH_ERR from a stack that ends in
            // pam_deny after pam_unix refused the account (Debian's common-account).
            return SignInResult::account_refused;
    }
}

bool pam_service_present(const std::string& service) {
    struct stat info {};
    if (stat(service_folders[0], &info) != 0 || !S_ISDIR(info.st_mode)) {
        return true;
    }
    for (const char* folder : service_folders) {
        const std::string path = std::string(folder) + "/" + service;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            return true;
        }
    }
    return false;
}

bool start_sign_in_check(SignInCheck check_of, std::shared_ptr<Secret> password,
                         std::function<void(std::string)> on_message,
                         std::function<void(SignInResult)> on_done) {
    return tasks::spawn_thread("korvalun-unlock",
                               [check_of = std::move(check_of), password = std::move(password),
                                on_message = std::move(on_message), on_done = std::move(on_done)] {
                                   SignInResult result = SignInResult::unavailable;
                                   try {
                                       result = check(check_of, *password, on_message);
                                   } catch (...) {
                                       // Out of memory in the check: nothing was decided.
                                   }
                                   password->wipe();
                                   tasks::post_to_main([on_done, result] { on_done(result); });
                               });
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
