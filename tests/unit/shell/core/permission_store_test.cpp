#include "shell/core/permission_store.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using korvalun::shell::Answer;
using korvalun::shell::Feature;
using korvalun::shell::PermissionStore;

namespace {

constexpr const char* origin = "https://korvalun.example";

TEST(PermissionStore, AnswersSurviveTheFileAndStayWithTheirOrigin) {
    PermissionStore store;
    store.remember(origin, Feature::notifications, Answer::granted);
    store.remember(origin, Feature::geolocation, Answer::denied);
    const std::string text = store.serialize();
    EXPECT_EQ(nlohmann::json::parse(text),
              nlohmann::json::parse(R"({"version":1,"origins":{"https://korvalun.example":
                  {"notifications":"granted","geolocation":"denied"}}})"));

    const auto again = PermissionStore::parse(text);
    EXPECT_EQ(again.answer(origin, Feature::notifications), Answer::granted);
    EXPECT_EQ(again.answer(origin, Feature::geolocation), Answer::denied);
    EXPECT_EQ(again.answer(origin, Feature::camera), std::nullopt);
    EXPECT_EQ(again.answer("https://other.example", Feature::notifications), std::nullopt);
    EXPECT_EQ(again.answer("https://korvalun.example:8443", Feature::notifications), std::nullopt);
}

TEST(PermissionStore, ADamagedFileGrantsNothing) {
    const char* files[] = {
        "",
        "not json",
        R"({"origins":{"https://korvalun.example":{"notifications":"granted"}}})",  // no version
        R"({"version":2,"origins":{"https://korvalun.example":{"notifications":"granted"}}})",
        R"({"version":1,"origins":[]})",
        R"({"version":1,"origins":{"https://korvalun.example":"granted"}})",
        R"({"version":1,"origins":{"https://korvalun.example":{"notifications":true}}})",
        R"({"version":1,"origins":{"https://korvalun.example":{"notifications":"GRANTED"}}})",
        R"([1,2,3])",
    };
    for (const char* text : files) {
        const auto store = PermissionStore::parse(text);
        EXPECT_EQ(store.answer(origin, Feature::notifications), std::nullopt) << text;
    }
}

TEST(PermissionStore, CameraAndMicrophoneTogetherNeedBoth) {
    PermissionStore store;
    store.remember(origin, Feature::camera, Answer::granted);
    EXPECT_EQ(store.answer(origin, Feature::camera_and_microphone), std::nullopt)
        << "the microphone was never asked for";
    store.remember(origin, Feature::microphone, Answer::denied);
    EXPECT_EQ(store.answer(origin, Feature::camera_and_microphone), Answer::denied);
    store.remember(origin, Feature::camera_and_microphone, Answer::granted);
    EXPECT_EQ(store.answer(origin, Feature::camera), Answer::granted);
    EXPECT_EQ(store.answer(origin, Feature::microphone), Answer::granted);
    EXPECT_EQ(store.answer(origin, Feature::camera_and_microphone), Answer::granted);
}

}  // namespace
