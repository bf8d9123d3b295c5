import "dart:io";

/// doc
class A<T> extends B implements C {
  final int x = 0x1F; // c
  String s = "a ${x} \n" r"raw";
  @override
  Future<void> run() async { await for (var e in s) {} }
}
/* block */
