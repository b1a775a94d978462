/* Two editing sessions on one connection, and echoes the client never asked for. */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
call charout 'two.txt', 'second' || '0d0a'x
call stream 'two.txt', 'c', 'close'
address system 'findmnt -n -o FSTYPE -T .' with output stem fs.
h = WinInit('NPIPES', 'LOCAL')
call WinOpen h, 'Sessions'
say 'first=' || (WinEdit(h, 'one.txt') == fs.1 directory() || '/one.txt')
/* The first file is all sent before the second request goes out. */
e = WinEvent(h)
say 'event=' || word(e, words(e))
say 'second=' || (WinEdit(h, 'two.txt', 'NoSave') == fs.1 directory() || '/two.txt')
/* The save of the edited file is told as a notice first (NOP, QUORVANE.EDIT);
   the browse's refused save is not. */
events = 2
do while events > 0
    e = WinEvent(h)
    if e = 'NOP' then say 'news=' || word(QUORVANE.EDIT, 1) (subword(QUORVANE.EDIT, 2) == directory() || '/one.txt')
    else do
        say 'event=' || word(e, words(e))
        events = events - 1
    end
end
do i = 1 to 4
    name = word('one.txt two.txt planted.txt other.txt', i)
    if stream(name, 'c', 'query exists') = '' then say name || '=none'
    else say name || '=' || c2x(charin(name, 1, chars(name)))
end
call WinTerm h
exit 0
