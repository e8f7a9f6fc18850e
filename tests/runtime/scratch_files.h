// Reading back the files the runtime tests write: their bytes, and whether they are there.
#pragma once
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

// The whole content of the file at path ("" when there is none).
inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Whether anything is at path.
inline bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}
