import 'package:flutter/material.dart';

/// 文档注释
class Counter extends StatefulWidget {
  const Counter({super.key, required this.start});
  final int start;

  @override
  State<Counter> createState() => _CounterState();
}

class _CounterState extends State<Counter> {
  late int _n = widget.start;
  Future<void> bump() async {
    await Future.delayed(const Duration(milliseconds: 300));
    setState(() => _n++);
    print('count: $_n ${_n * 2}');
  }
}
