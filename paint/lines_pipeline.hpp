// The pipeline as a drawing routine found it, put back when the routine
// ends (also when it is left by an escape): the rubber bands and cursors
// draw with their own test, operation and colour in the middle of a
// stroke, which then goes on with the artist's modes.
#pragma once

#include <cstdint>

#include "paint/pipeline.hpp"

namespace pictra {

class SavedPipeline {
 public:
  explicit SavedPipeline(Pipeline& pipeline)
      : pipeline_(pipeline),
        test_(pipeline.requested_test()),
        operation_(pipeline.requested_operation()),
        custom_test_(pipeline.params().custom_test),
        custom_op_(pipeline.params().custom_op),
        custom_copy_(pipeline.params().custom_copy),
        custom_data_(pipeline.params().custom_data),
        write_colour_(pipeline.params().write_colour),
        test_slot_in_use_(pipeline.mask_code() == 0),
        op_slot_in_use_(pipeline.operation_code() == 0) {}

  ~SavedPipeline() {
    pipeline_.set_pipeline(test_, operation_, CustomOperation{custom_op_, custom_copy_}, custom_test_);
    // A slot whose routine was replaced after the codes were set gets that
    // routine back.
    if (test_slot_in_use_ && pipeline_.params().custom_test != custom_test_) pipeline_.set_custom_test(custom_test_);
    if (op_slot_in_use_ && pipeline_.params().custom_op != custom_op_) pipeline_.set_custom_operation(custom_op_);
    if (op_slot_in_use_ && pipeline_.params().custom_copy != custom_copy_) {
      pipeline_.set_custom_copy_operation(custom_copy_);
    }
    pipeline_.set_custom_data(custom_data_);
    if (pipeline_.params().write_colour != write_colour_) pipeline_.set_write_colour(write_colour_);
  }
  SavedPipeline(const SavedPipeline&) = delete;
  SavedPipeline& operator=(const SavedPipeline&) = delete;

  int test() const { return test_; }
  MaskTest custom_test() const { return custom_test_; }

 private:
  Pipeline& pipeline_;
  int test_;
  int operation_;
  MaskTest custom_test_;
  PixelOp custom_op_;
  CopyOp custom_copy_;
  const void* custom_data_;
  std::uint32_t write_colour_;
  bool test_slot_in_use_;
  bool op_slot_in_use_;
};

}  // namespace pictra
