// Flat arrays of the field store: a 2-D grid and a 3-D field whose slices along the strand are
// contiguous, so that a scan along the strand (isolines, line arrays, the field files) walks
// memory in order. Indices from 0.
#pragma once

#include <cstddef>
#include <vector>

namespace tavora {

/// rows × cols values, row-major.
template <class T>
class TArray2D {
 public:
  void Resize(int rows, int cols, const T& fill = T{}) {
    rows_ = rows > 0 ? rows : 0;
    cols_ = cols > 0 ? cols : 0;
    data_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_), fill);
  }
  void Fill(const T& value) { data_.assign(data_.size(), value); }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  bool Contains(int r, int c) const { return r >= 0 && r < rows_ && c >= 0 && c < cols_; }
  T& operator()(int r, int c) { return data_[Index(r, c)]; }
  const T& operator()(int r, int c) const { return data_[Index(r, c)]; }
  /// Row r as a pointer to its cols() values.
  T* Row(int r) { return data_.data() + Index(r, 0); }
  const T* Row(int r) const { return data_.data() + Index(r, 0); }
  const std::vector<T>& Data() const { return data_; }

 private:
  std::size_t Index(int r, int c) const {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) +
           static_cast<std::size_t>(c);
  }
  int rows_ = 0;
  int cols_ = 0;
  std::vector<T> data_;
};

/// ni × nj × nk doubles, node (i, j, k) at ((i·nj + j)·nk + k): k (along the strand) fastest.
class TArray3D {
 public:
  void Resize(int ni, int nj, int nk, double fill = 0.0) {
    ni_ = ni > 0 ? ni : 0;
    nj_ = nj > 0 ? nj : 0;
    nk_ = nk > 0 ? nk : 0;
    data_.assign(static_cast<std::size_t>(ni_) * nj_ * nk_, fill);
  }
  void Fill(double value) { data_.assign(data_.size(), value); }
  int NI() const { return ni_; }
  int NJ() const { return nj_; }
  int NK() const { return nk_; }
  bool Empty() const { return data_.empty(); }
  bool Contains(int i, int j, int k) const {
    return i >= 0 && i < ni_ && j >= 0 && j < nj_ && k >= 0 && k < nk_;
  }
  double& operator()(int i, int j, int k) { return data_[Index(i, j, k)]; }
  double operator()(int i, int j, int k) const { return data_[Index(i, j, k)]; }
  /// The line of node (i, j) along the strand: NK() contiguous values.
  double* Line(int i, int j) { return data_.data() + Index(i, j, 0); }
  const double* Line(int i, int j) const { return data_.data() + Index(i, j, 0); }

 private:
  std::size_t Index(int i, int j, int k) const {
    return (static_cast<std::size_t>(i) * nj_ + static_cast<std::size_t>(j)) * nk_ +
           static_cast<std::size_t>(k);
  }
  int ni_ = 0;
  int nj_ = 0;
  int nk_ = 0;
  std::vector<double> data_;
};

}  // namespace tavora
