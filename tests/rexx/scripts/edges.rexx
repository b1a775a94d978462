/* Edge cases: WinInit with the default TCP/IP port (arguments: the peer's port and
   "default"), or, on the named pipe, WinData on the types given as arguments, the
   resource counter's wrap and WinDlg and WinWait after WinClose. */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
parse arg what
if wordpos('default', what) > 0 then do
    h = WinInit('TCP/IP', '127.0.0.1')
    say 'open=' || WinOpen(h, 'Default port')
    say 'close=' || (WinClose(h) = h)
    say 'term=' || WinTerm(h)
    exit 0
end
h = WinInit('NPIPES', 'LOCAL')
call WinOpen h, 'Edges'
d = WinRes(h, 'DIALOG', 0, 0)
do i = 1 to words(what)
    type = word(what, i)
    r = WinRes(h, type, d, 0)
    say type || '=' || WinData(h, r)
end
say 'closed=' || (WinClose(h) = h)
say 'dlg=' || WinDlg(h, d, 'OPEN') RES.d.STATUS
say 'wait=' || WinWait(h, 'ON')
/* The counter: copies of a dialog with 99 labels take 100 numbers each. Only the
   numbers matter, so the stem is dropped after each copy but for the list the next
   copy walks. */
w = WinRes(h, 'DIALOG', 0, 0)
do i = 1 to 99
    call WinRes h, 'LABEL', w, 0
end
subs = RES.w.SUBS
last = w + 99
do while last + 100 <= 65535
    last = WinRes(h, 'DIALOG', 0, w) + 99
    drop RES.
    RES.w.SUBS = subs
end
do while last < 65535
    last = WinRes(h, 'LABEL', 0, 0)
end
say 'last=' || last
say 'wrapped=' || WinRes(h, 'LABEL', 0, 0)
say 'next=' || WinRes(h, 'LABEL', 0, 0)
say 'term=' || WinTerm(h)
exit 0
