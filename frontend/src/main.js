import 'core-js/stable/array/iterator';
import 'core-js/stable/promise';
import 'core-js/stable/object/assign';
import 'core-js/stable/promise/finally';
import { createApp } from 'vue';
import App from './App.vue';
import router from './router';
import store from './store';
import Quorin from './quorin';

Quorin.Init(() => {
  createApp(App).use(store).use(router).mount('#app');
});
