// The start-up memory check must see a refusal as a null pointer; under
// AddressSanitizer the allocator aborts instead unless told otherwise. Read by the
// sanitizer runtime only; an ordinary build never calls it.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
