#include "shell/platform/password_check.h"

#include <gtest/gtest.h>
#include <security/pam_appl.h>

namespace korvalun::shell {
namespace {

TEST(PasswordCheck, PamsAnswersMeanWhatTheCoverSays) {
    using R = SignInResult;
    struct Case {
        int start;
        int authenticate;
        int account;
        SignInResult result;
    };
    const Case cases[] = {
        {PAM_SUCCESS, PAM_SUCCESS, PAM_SUCCESS, R::accepted},
        {PAM_SUCCESS, PAM_AUTH_ERR, PAM_SUCCESS, R::wrong_password},
        {PAM_SUCCESS, PAM_USER_UNKNOWN, PAM_SUCCESS, R::wrong_password},
        {PAM_SUCCESS, PAM_MAXTRIES, PAM_SUCCESS, R::wrong_password},
        {PAM_SUCCESS, PAM_CRED_INSUFFICIENT, PAM_SUCCESS, R::wrong_password},
        // A right password on an account that may not sign in: expired, locked, or refused
        // by the stack's pam_deny after pam_unix said so (Debian's common-account).
        {PAM_SUCCESS, PAM_SUCCESS, PAM_ACCT_EXPIRED, R::account_refused},
        {PAM_SUCCESS, PAM_SUCCESS, PAM_PERM_DENIED, R::account_refused},
        {PAM_SUCCESS, PAM_SUCCESS, PAM_AUTH_ERR, R::account_refused},
        {PAM_SUCCESS, PAM_SUCCESS, PAM_NEW_AUTHTOK_REQD, R::password_expired},
        // A wrong password is never looked at for its account.
        {PAM_SUCCESS, PAM_AUTH_ERR, PAM_ACCT_EXPIRED, R::wrong_password},
        // No service, a module that is not there or breaks: no password would ever pass.
        {PAM_SYSTEM_ERR, PAM_SUCCESS, PAM_SUCCESS, R::not_set_up},
        {PAM_BUF_ERR, PAM_SUCCESS, PAM_SUCCESS, R::not_set_up},
        {PAM_SUCCESS, PAM_MODULE_UNKNOWN, PAM_SUCCESS, R::not_set_up},
        {PAM_SUCCESS, PAM_SYMBOL_ERR, PAM_SUCCESS, R::not_set_up},
        {PAM_SUCCESS, PAM_SERVICE_ERR, PAM_SUCCESS, R::not_set_up},
        {PAM_SUCCESS, PAM_SYSTEM_ERR, PAM_SUCCESS, R::not_set_up},
        {PAM_SUCCESS, PAM_ABORT, PAM_SUCCESS, R::not_set_up},
        {PAM_SUCCESS, PAM_SUCCESS, PAM_MODULE_UNKNOWN, R::not_set_up},
        // The accounts' source did not answer: try again later, nothing counted.
        {PAM_SUCCESS, PAM_AUTHINFO_UNAVAIL, PAM_SUCCESS, R::unavailable},
        {PAM_SUCCESS, PAM_CONV_ERR, PAM_SUCCESS, R::unavailable},
        {PAM_SUCCESS, PAM_SUCCESS, PAM_AUTHINFO_UNAVAIL, R::unavailable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign_in_result(c.start, c.authenticate, c.account), c.result)
            << c.start << " " << c.authenticate << " " << c.account;
    }
}

}  // namespace
}  // namespace korvalun::shell
