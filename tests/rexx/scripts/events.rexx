/* WinEvent: statements and RES. updates for events the peer queued, then LEAVE. */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
h = WinInit('NPIPES', 'LOCAL')
call WinOpen h, 'Events'
d = WinRes(h, 'DIALOG', 0, 0)        /* 1001 */
b = WinRes(h, 'BUTTON', d, 0)        /* 1002 */
f = WinRes(h, 'FIELD', d, 0)         /* 1003 */
e = WinRes(h, 'EDITBOX', d, 0)       /* 1004 */
l = WinRes(h, 'LISTBOX', d, 0)       /* 1005 */
c = WinRes(h, 'CHECKBOX', d, 0)      /* 1006 */
t = WinRes(h, 'LABEL', d, 0)         /* 1007 */
RES.t.PROC = 'MYPROC'
x = WinRes(h, 'LABEL', d, 0)         /* 1008 */
RES.x.PROC = 'HEXPROC'
call WinDlg h, d, 'OPEN'
/* The peer queues all its events before it answers the message box. */
say 'msgbox=' || WinMsgBx(h, 'Go on?', 'YESNO')
do forever
    statement = WinEvent(h)
    say 'statement=' || statement
    if statement = 'LEAVE' then leave
    interpret statement
end
say 'again=' || WinEvent(h)
say 'dialog=' || RES.d.STATUS
call WinClose h
call WinTerm h
exit 0

DLGPROC: procedure expose RES.
    parse arg n what
    say 'proc' n || ':' what '|' RES.n.DATA '|' RES.n.STATUS '|' value('RES.' || n || '.DATA.0'),
        '|' value('RES.' || n || '.DATA.1') '|' value('RES.' || n || '.DATA.2')
    return

MYPROC: procedure
    parse arg n what
    say 'myproc' n || ':' what
    return

/* Shows the text's bytes: it may hold line ends. */
HEXPROC: procedure
    parse arg n what
    say 'hexproc' n || ':' c2x(what)
    return
