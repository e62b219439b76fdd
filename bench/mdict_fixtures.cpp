// SPDX-License-Identifier: MIT
// Writes MDict files of every kind the tests' writer makes (versions 1.2 and 2.0; UTF-8, UTF-16
// and GBK; stored, LZO and zlib blocks; the key info plain and scrambled), with what each holds,
// so that a reader written by others can be run over them (scripts/mdict_crosscheck.sh).
//
// Usage: mdict_fixtures FOLDER — writes FOLDER/*.mdx, FOLDER/res.mdd and FOLDER/expected.tsv
// (file, key, text: one line a key, the text with tabs, newlines and backslashes escaped).
#include "store/encoding.h"
#include "testsupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace lexivo;

namespace {

std::string Escaped(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mdict_fixtures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);
    std::ofstream expected(folder + "/expected.tsv", std::ios::binary);

    std::vector<std::string> latin;
    for (int i = 0; i < 40; ++i) {
        latin.push_back("word" + std::to_string(1000 + i * 7));
    }
    const std::vector<std::string> chinese = {"水", "水果", "先生", "西安", "汉字", "字典", "词语", "中国"};

    int written = 0;
    for (const std::string version : {"1.2", "2.0"}) {
        for (const std::string encoding : {"UTF-8", "UTF-16", "GBK"}) {
            for (const int compression : {0, 1, 2}) {
                for (const int encrypted : {0, 2}) {
                    // Keys in the order the file keeps them: by their bytes in the file's encoding.
                    std::vector<std::string> keys = latin;
                    if (encoding != "UTF-16") {
                        keys.insert(keys.end(), chinese.begin(), chinese.end());
                    }
                    const auto bytes = [&](const std::string &key) { return encoding == "GBK" ? FromUtf8(key) : key; };
                    std::sort(keys.begin(), keys.end(),
                              [&](const std::string &a, const std::string &b) { return bytes(a) < bytes(b); });
                    std::vector<std::pair<std::string, std::string>> entries;
                    for (const std::string &key : keys) {
                        entries.emplace_back(key, "<div class=\"e\"><b>" + key + "</b> 释义 of " + key + "</div>");
                    }
                    test::MdictOptions options;
                    options.Version = version;
                    options.Encoding = encoding;
                    options.Compression = compression;
                    options.Encrypted = encrypted;
                    const std::string name = "v" + version + "-" + encoding + "-c" + std::to_string(compression) +
                                             "-e" + std::to_string(encrypted) + ".mdx";
                    std::ofstream(folder + "/" + name, std::ios::binary) << test::MakeMdict(entries, options);
                    for (const auto &[key, text] : entries) {
                        expected << name << '\t' << Escaped(key) << '\t' << Escaped(text) << '\n';
                    }
                    ++written;
                }
            }
        }
    }
    // Resources: UTF-16LE keys, bytes as given.
    std::vector<std::pair<std::string, std::string>> resources = {
        {"\\a.css", ".e { color: #803; }"},
        {"\\img\\pic.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'p')},
        {"\\sound\\shui3.mp3", std::string(1000, 's')},
    };
    test::MdictOptions options;
    options.Resources = true;
    std::ofstream(folder + "/res.mdd", std::ios::binary) << test::MakeMdict(resources, options);
    for (const auto &[key, data] : resources) {
        expected << "res.mdd" << '\t' << Escaped(key) << '\t' << data.size() << '\n';
    }
    std::printf("%d .mdx files and res.mdd written to %s\n", written, folder.c_str());
    return 0;
}
