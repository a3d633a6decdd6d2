/* The fixed cost of starting any C program here: nothing but the C run-time's loading. */
int main(void) {
  return 0;
}
