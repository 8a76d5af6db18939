/*
 * Checks the store of the user's answers to permission questions, kept by origin and feature.
 * Answers go in through remember, out as JSON through serialize, and back through parse, which is
 * also told the one origin whose answers it may keep. A file that cannot be read in full yields an
 * error and no store, so no answer can come from a damaged one. An answer that was never given is
 * nullopt, which is not the same as denied.
 */
#include "shell/core/permission_store.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using korvalun::shell::Answer;
using korvalun::shell::Feature;
using korvalun::shell::PermissionStore;

namespace {

// Stands for the hosted origin: the one parse is told to keep.
constexpr const char* origin = "https://korvalun.example";

TEST(PermissionStore, AnswersSurviveTheFileAndStayWithTheirOrigin) {
    PermissionStore store;
    store.remember(origin, Feature::notifications, Answer::granted);
    store.remember(origin, Feature::geolocation, Answer::denied);
    const std::string text = store.serialize();
    // Compared as parsed JSON, so spacing and the order of members do not matter here. The
    // comparison of texts further down is the strict one.
    EXPECT_EQ(nlohmann::json::parse(text),
              nlohmann::json::parse(R"({"version":1,"origins":{"https://korvalun.example":
                  {"notifications":"granted","geolocation":"denied"}}})"));

    const auto again = PermissionStore::parse(text, origin);
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(again->answer(origin, Feature::notifications), Answer::granted);
    EXPECT_EQ(again->answer(origin, Feature::geolocation), Answer::denied);
    // Never asked, so there is no answer, although two other features of this origin have one.
    EXPECT_EQ(again->answer(origin, Feature::camera), std::nullopt);
    EXPECT_EQ(again->answer("https://other.example", Feature::notifications), std::nullopt);
    // The port is part of an origin: the same host on another port does not share the answers.
    EXPECT_EQ(again->answer("https://korvalun.example:8443", Feature::notifications), std::nullopt);
    EXPECT_EQ(again->serialize(), text) << "what the program wrote reads back unchanged";
}

TEST(PermissionStore, OnlyTheHostedOriginsAnswersAreKept) {
    // A well-formed file with more in it than the store keeps: an unknown feature, the same host
    // on another port, another host, and an extra member at the top.
    const auto store = PermissionStore::parse(R"({"version":1,"origins":{
        "https://korvalun.example":{"notifications":"granted","midi":"granted"},
        "https://korvalun.example:8443":{"camera":"granted"},
        "https://other.example":{"geolocation":"granted"}},"written by":"a later version"})",
                                              origin);
    ASSERT_TRUE(store) << store.error().message;
    EXPECT_EQ(nlohmann::json::parse(store->serialize()),
              nlohmann::json::parse(R"({"version":1,"origins":{"https://korvalun.example":
                  {"notifications":"granted"}}})"))
        << "other origins and unknown features are dropped, extra members ignored";

    // No origins at all is a valid file that holds no answers, not a damaged one.
    const auto empty = PermissionStore::parse(R"({"version":1,"origins":{}})", origin);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->answer(origin, Feature::notifications), std::nullopt);
}

TEST(PermissionStore, ADamagedFileGrantsNothing) {
    // Brackets nested 100,000 deep. Reading them must end in an error, not in a stack used up by
    // one call for each level.
    const std::string nested(100000, '[');
    // Many of these still hold a readable granted for the hosted origin, so a reader that saved
    // what it could would let it through. In the last written-out case only the other origin's
    // answer is wrong. That origin would be dropped from a good file, yet here it makes the whole
    // file count as damaged.
    const std::string files[] = {
        "",
        "not json",
        "\x89PNG\r\n\x1a\n\xff\xfe",
        R"({"version":1,"origins":{}} trailing)",
        R"([1,2,3])",
        R"("granted")",
        R"(null)",
        // The version: missing, text, null, another number.
        R"({"origins":{"https://korvalun.example":{"notifications":"granted"}}})",
        R"({"version":"1","origins":{"https://korvalun.example":{"notifications":"granted"}}})",
        R"({"version":null,"origins":{"https://korvalun.example":{"notifications":"granted"}}})",
        R"({"version":2,"origins":{"https://korvalun.example":{"notifications":"granted"}}})",
        R"({"version":1.5,"origins":{"https://korvalun.example":{"notifications":"granted"}}})",
        R"({"version":true,"origins":{"https://korvalun.example":{"notifications":"granted"}}})",
        // The origins and their answers of the wrong type, anywhere in the file.
        R"({"version":1})",
        R"({"version":1,"origins":null})",
        R"({"version":1,"origins":[]})",
        R"({"version":1,"origins":{"https://korvalun.example":"granted"}})",
        R"({"version":1,"origins":{"https://korvalun.example":null}})",
        R"({"version":1,"origins":{"https://korvalun.example":{"notifications":true}}})",
        R"({"version":1,"origins":{"https://korvalun.example":{"notifications":null}}})",
        R"({"version":1,"origins":{"https://korvalun.example":{"notifications":"GRANTED"}}})",
        R"({"version":1,"origins":{"https://korvalun.example":{"notifications":"granted"},
            "https://other.example":{"camera":1}}})",
        nested,
    };
    for (const std::string& text : files) {
        // Cut to 80 characters so that the nested case does not flood the output.
        SCOPED_TRACE(text.substr(0, 80));
        const auto store = PermissionStore::parse(text, origin);
        // Must stop here if a store came back, since the next line reads the error.
        ASSERT_FALSE(store);
        EXPECT_FALSE(store.error().message.empty());
    }
}

TEST(PermissionStore, CameraAndMicrophoneTogetherNeedBoth) {
    PermissionStore store;
    // The pair has no answer of its own: it is worked out from the camera's and the microphone's.
    // While one of them is unanswered, the pair is too.
    store.remember(origin, Feature::camera, Answer::granted);
    EXPECT_EQ(store.answer(origin, Feature::camera_and_microphone), std::nullopt)
        << "the microphone was never asked for";
    // One refusal is enough to refuse the pair, although the camera was granted.
    store.remember(origin, Feature::microphone, Answer::denied);
    EXPECT_EQ(store.answer(origin, Feature::camera_and_microphone), Answer::denied);
    // An answer for the pair is written to both features, so it replaces the microphone's earlier
    // refusal.
    store.remember(origin, Feature::camera_and_microphone, Answer::granted);
    EXPECT_EQ(store.answer(origin, Feature::camera), Answer::granted);
    EXPECT_EQ(store.answer(origin, Feature::microphone), Answer::granted);
    EXPECT_EQ(store.answer(origin, Feature::camera_and_microphone), Answer::granted);
}

}  // namespace
