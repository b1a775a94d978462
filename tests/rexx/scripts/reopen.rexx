/* One TCP/IP or APPC handle opened again after WinClose, after a lost connection and
   after a payload cut off in the middle (argument: the peer's port, or "appc"). */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
parse arg port
if port = 'appc' then h = WinInit('APPCLU', 'NETA.WKS1')
else h = WinInit('TCP/IP', '127.0.0.1', port)
say 'open1=' || WinOpen(h, 'First')
say 'again1=' || WinOpen(h, 'Twice')
say 'close1=' || (WinClose(h) = h)
say 'open2=' || WinOpen(h, 'Second')
say 'event2=' || WinEvent(h)
say 'check2=' || WinCheck(h)
say 'open3=' || WinOpen(h, 'Third')
d = WinRes(h, 'DIALOG', 0, 0)
call WinDlg h, d, 'OPEN'
say 'event3=' || WinEvent(h)
say 'check3=' || WinCheck(h)
say 'close3=' || (WinClose(h) = h)
say 'closed3=' || WinCheck(h)
say 'second3=' || WinClose(h)
say 'open4=' || WinOpen(h, 'Fourth')
say 'res4=' || WinRes(h, 'DIALOG', 0, 0)
say 'msgbox4=' || WinMsgBx(h, 'Back?', 'YESNO')
say 'close4=' || (WinClose(h) = h)
say 'event4=' || WinEvent(h)
say 'term=' || WinTerm(h)
exit 0
