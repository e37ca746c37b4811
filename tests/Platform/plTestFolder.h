// A scratch folder for a test, removed with everything in it at the end.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class plTestFolder {
public:
    plTestFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pltestXXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~plTestFolder() { std::filesystem::remove_all(path_); }
    plTestFolder(const plTestFolder&) = delete;
    plTestFolder& operator=(const plTestFolder&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file below the folder, making its directories.
    std::string write(const std::string& name, const std::string& contents) const
    {
        std::filesystem::path file = std::filesystem::path(path_) / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        return file.string();
    }

private:
    std::string path_;
};
