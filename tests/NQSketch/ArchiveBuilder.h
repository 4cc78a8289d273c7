// Builds sequential-archive blocks ("streamtyped", little-endian) byte by
// byte as the format is publicly described: a header, then typed groups whose
// type texts, class names, classes and objects are written new once and by
// reference afterwards.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class ArchiveBuilder {
public:
    std::vector<std::uint8_t> bytes;

    ArchiveBuilder()
    {
        raw({0x04});
        text("streamtyped");
        raw({0x81, 0xe8, 0x03}); // system version 1000
    }

    void raw(std::initializer_list<int> b)
    {
        for (int x : b)
            bytes.push_back(std::uint8_t(x));
    }
    void integer(int n)
    {
        if (n >= -110 && n <= 127 && !(n >= -127 && n <= -122)) {
            bytes.push_back(std::uint8_t(std::int8_t(n)));
        } else {
            raw({0x81, n & 0xff, (n >> 8) & 0xff});
        }
    }
    void text(const std::string& s)
    {
        integer(int(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void real(float f)
    {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        raw({0x83, int(u & 0xff), int((u >> 8) & 0xff), int((u >> 16) & 0xff), int(u >> 24)});
    }
    // Type texts and class names.
    void shared(const std::string& s)
    {
        auto it = strings_.find(s);
        if (it != strings_.end()) {
            integer(-110 + it->second);
            return;
        }
        raw({0x84});
        text(s);
        strings_[s] = int(strings_.size());
    }
    void type(const std::string& t) { shared(t); }
    // A class with its superclasses, ending in nil.
    void cls(std::initializer_list<const char*> chain)
    {
        for (const char* name : chain) {
            auto it = classes_.find(name);
            if (it != classes_.end()) {
                integer(-110 + it->second);
                return;
            }
            raw({0x84});
            shared(name);
            integer(0); // class version
            classes_[name] = objects_++;
        }
        raw({0x85});
    }
    // Starts an object ("@" must already be written as the group's type).
    void object(std::initializer_list<const char*> chain)
    {
        raw({0x84});
        ++objects_;
        cls(chain);
    }
    void end() { raw({0x86}); }
    void nsString(const std::string& s)
    {
        type("@");
        object({"NSString", "NSObject"});
        type("+");
        text(s);
        end();
    }
    void rgbColor(float r, float g, float b, float a)
    {
        type("@");
        object({"NSColor", "NSObject"});
        type("c");
        integer(1);
        type("ffff");
        for (float v : {r, g, b, a})
            real(v);
        end();
    }

private:
    std::map<std::string, int> strings_, classes_;
    int objects_ = 0;
};
